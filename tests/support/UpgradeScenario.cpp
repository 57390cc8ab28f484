/*
 * Drives the upgrader in tests from both ends. UpgradeServer writes the information file for a
 * release, serves each release file under /files/, and signs the file with its own run-time key,
 * which its key member sets as the trusted one. UpgradeWindowsUser polls every 5 ms for the
 * upgrader's question, password and progress windows and answers whichever is visible, as set by
 * its fields.
 */
#include "support/UpgradeScenario.h"

#include "BuildConfig.h"

#include "upgrade/TupSelfUpgraderPasswordForm.h"
#include "upgrade/TupSelfUpgraderUpgradeMessageForm.h"
#include "upgrade/TupSelfUpgraderWizardForm.h"

#include <QCryptographicHash>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace vadev::test {

UpgradeServer::UpgradeServer(bool tls) : server(tls), tls(tls)
{
    // The engine is pointed at this server's certificate while it lives; the destructor removes
    // the variable.
    if (tls)
        qputenv("VADEV_TEST_CA_FILE", QFile::encodeName(server.certificateFile()));
}

UpgradeServer::~UpgradeServer()
{
    if (tls)
        qunsetenv("VADEV_TEST_CA_FILE");
}

void UpgradeServer::publishInfo(const QByteArray &info, bool sign)
{
    server.script("/vadev.inf", {ScriptedHttpServer::Reply::ok(info)});
    // The signature comes from signer, whose public key the ScopedUpdateKey member has set, so it
    // verifies only against this publisher.
    if (sign)
        server.script("/vadev.inf.minisig", {ScriptedHttpServer::Reply::ok(signer.sign(info))});
}

QByteArray UpgradeServer::publishRelease(const QByteArray &date, const QList<File> &files, const QByteArray &extra)
{
    QByteArray info = "; release of " + date + "\r\n#date=" + date + "\r\n#method=0\r\n" + extra;
    // An older publisher's file has no expiry, product, platform or per-file sizes.
    if (!olderPublisher)
        info += "#expires=" + expires + "\r\n#product=" + build::updateProduct +
                "\r\n#platform=" + build::updatePlatform + "\r\n";
    for (const File &file : files) {
        const QByteArray path = "/files/" + file.name.toUtf8();
        info += "#" + file.key + "=" + server.url(QString::fromUtf8(path)).toUtf8() + "\r\n";
        if (!olderPublisher)
            info += "#size-" + file.key + "=" + QByteArray::number(file.body.size()) + "\r\n";
        // The hash and size come from file.body even with a custom reply, so a custom reply can
        // serve bytes that do not match them.
        info += "#sha256-" + file.key + "=" + QCryptographicHash::hash(file.body, QCryptographicHash::Sha256).toHex() +
                "\r\n";
        server.script(path, {file.customReply ? file.reply : ScriptedHttpServer::Reply::ok(file.body)});
    }
    // The files are scripted first, then the information file is served and signed.
    publishInfo(info);
    return info;
}

UpgradeWindowsUser::UpgradeWindowsUser()
{
    connect(&m_timer, &QTimer::timeout, this, &UpgradeWindowsUser::look);
    m_timer.start(5);
}

void UpgradeWindowsUser::look()
{
    // At most one window is answered per tick, tried in the order question, password, progress.
    if (auto *question = TupSelfUpgraderUpgradeMessageForm::instance(); question && question->isVisible()) {
        ++questions;
        lastQuestion = question->findChild<QLabel *>(QStringLiteral("Label1"))->text();
        question->findChild<QPushButton *>(upgrade ? QStringLiteral("YesBtn") : QStringLiteral("LaterBtn"))->click();
        return;
    }
    if (auto *login = TupSelfUpgraderPasswordForm::instance(); login && login->isVisible()) {
        ++passwordWindows;
        auto *user = login->findChild<QLineEdit *>(QStringLiteral("UsernameEdit"));
        lastPasswordUser = user->text();
        if (cancelPassword) {
            login->findChild<QPushButton *>(QStringLiteral("CancelBtn"))->click();
            return;
        }
        user->setText(username);
        login->findChild<QLineEdit *>(QStringLiteral("PasswordEdit"))->setText(password);
        login->findChild<QPushButton *>(QStringLiteral("OKBtn"))->click();
        return;
    }
    // The progress window is clicked only once it reports completed and finish is set;
    // beforeFinish runs before the click.
    if (auto *progress = TupSelfUpgraderWizardForm::instance();
        finish && progress && progress->isVisible() && progress->completed()) {
        ++completedWindows;
        if (beforeFinish)
            beforeFinish(*progress);
        progress->findChild<QPushButton *>(QStringLiteral("FinishBtn"))->click();
    }
}

} // namespace vadev::test
