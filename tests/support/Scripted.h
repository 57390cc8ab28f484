#pragma once

#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/SecretStore.h"
#include "platform/Settings.h"
#include "platform/Shell.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QStringList>
#include <QUrl>

#include <deque>
#include <functional>

namespace vadev::test {

// Records every message and answers from a queue; an empty queue answers with the default button.
class ScriptedDialogs final : public Dialogs {
public:
    struct Shown {
        MessageRequest request;
        MsgButton answer;
    };
    MsgButton ask(QWidget *parent, const MessageRequest &request) override;
    QString chooseFile(QWidget *parent, const FileRequest &request) override;
    QString askRecoveryCode(QWidget *parent, const RecoveryCodeRequest &request) override;
    void showRecoveryCode(QWidget *parent, const QString &ledger, const QString &code) override;

    void answerNext(MsgButton answer) { answers.push_back(answer); }
    void chooseNext(const QString &path) { files.push_back(path); } // an empty path cancels
    QStringList texts() const;
    QString lastText() const { return shown.isEmpty() ? QString() : shown.last().request.text; }
    void clear()
    {
        shown.clear();
        fileRequests.clear();
    }

    std::deque<MsgButton> answers;
    std::deque<QString> files;
    QList<Shown> shown;
    QList<FileRequest> fileRequests;
    // Recovery codes typed when asked (an empty queue gives up), the requests, and the codes shown.
    std::deque<QString> typedCodes;
    QList<RecoveryCodeRequest> codeRequests;
    QStringList shownCodes;
    // Runs while a message is up (e.g. to look at focus or window state then).
    std::function<void(const MessageRequest &)> onAsk;
};

// A keyring in memory; failing makes every call throw, as a store that cannot be read or written does.
class MemorySecretStore final : public SecretStore {
public:
    QStringList secrets() override;
    void keep(const QString &name, const QString &label, const QString &secret) override;
    QMap<QString, QString> held; // name → secret
    bool failing = false;
};

class FixedClock final : public Clock {
public:
    explicit FixedClock(QDateTime at = QDateTime(QDate(2010, 9, 16), QTime(10, 30, 0))) : at(std::move(at)) {}
    QDateTime now() const override { return at; }
    QDateTime at;
};

class MemorySettings final : public Settings {
public:
    bool keyExists() const override { return exists; }
    QString read(const QString &name) const override { return exists ? values.value(name) : QString(); }
    void write(const QString &name, const QString &value) override;
    bool exists = false;
    QMap<QString, QString> values;
    int writes = 0;
    bool failWrites = false;
};

class RecordingShell final : public Shell {
public:
    struct Started {
        QString program;
        QStringList arguments;
        QString workingDirectory;
    };
    bool openUrl(const QUrl &url) override;
    bool openFile(const QString &path) override;
    bool startDetached(const QString &program, const QStringList &arguments, const QString &workingDirectory) override;
    QList<QUrl> urls;
    QStringList files;
    QList<Started> started;
    bool result = true;
};

} // namespace vadev::test
