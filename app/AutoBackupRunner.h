#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QThread;

namespace vadev {

// When the automatic backups of AutoBackup.h are written for the main window: after the day's first sign-in (in
// the background, so work goes on) and when the window closes after the ledger changed. A failure is reported by
// failed(), never thrown; the setting in Settings turns both off.
class AutoBackupRunner final : public QObject {
    Q_OBJECT
public:
    explicit AutoBackupRunner(QObject *parent = nullptr);
    ~AutoBackupRunner() override;

    void afterSignIn();
    void beforeClose();

Q_SIGNALS:
    void failed(const QString &reason);

private:
    void waitForRunning();

    QThread *m_running = nullptr;
    quint64 m_stampAtSignIn = 0;
};

} // namespace vadev
