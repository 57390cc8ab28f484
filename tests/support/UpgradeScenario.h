#pragma once

#include "support/ReleaseSigner.h"
#include "support/ScriptedHttpServer.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

class QWidget;

namespace vadev::test {

// A publisher on 127.0.0.1: the signed information file at /vadev.inf (with /vadev.inf.minisig) and the
// release files under /files/, each with its SHA-256 in the information file. Sets the public key for the
// scope, so the upgrader trusts this publisher only.
class UpgradeServer {
public:
    struct File {
        QByteArray key; // "url", "url1", ...
        QString name;
        QByteArray body;
        ScriptedHttpServer::Reply reply = {}; // status 200 with the body unless set (status != 0)
        bool customReply = false;
    };
    // tls: the publisher serves over HTTPS, and the engine trusts this run's test certificate for the scope.
    explicit UpgradeServer(bool tls = false);
    ~UpgradeServer();

    QString infoUrl() const { return server.url(QStringLiteral("/vadev.inf")); }
    QString fileUrl(const QString &name) const { return server.url(QStringLiteral("/files/") + name); }
    // Serves the text as the information file, signed unless told otherwise.
    void publishInfo(const QByteArray &info, bool sign = true);
    // A release dated `date` with its files (served as given, hashed and sized as `body`), for this build's
    // product and platform and valid until `expires`, unless it is written as an older publisher's; returns
    // the information file.
    QByteArray publishRelease(const QByteArray &date, const QList<File> &files, const QByteArray &extra = {});
    QByteArray expires = "10/16/2010"; // thirty days after the fixture's day
    bool olderPublisher = false;       // without expiry, product, platform and sizes
    int infoRequests() const { return server.requestCount("/vadev.inf"); }

    ScriptedHttpServer server;
    bool tls;
    ReleaseSigner signer;
    ScopedUpdateKey key{signer.publicKeyLine()};
};

// Answers the upgrader's windows whenever they come up, as a user would, and counts them.
class UpgradeWindowsUser final : public QObject {
    Q_OBJECT
public:
    UpgradeWindowsUser();
    bool upgrade = true;                         // the question: "Yes" or "Later"
    QString username, password;                  // the password window, answered with OK...
    bool cancelPassword = false;                 // ...or cancelled
    bool finish = true;                          // the completed progress window: its OK button
    std::function<void(QWidget &)> beforeFinish; // e.g. a picture of the completed window
    int questions = 0;
    int passwordWindows = 0;
    int completedWindows = 0;
    QString lastQuestion;
    QString lastPasswordUser; // what the password window showed

private:
    void look();
    QTimer m_timer;
};

} // namespace vadev::test
