// What the upgrader shows: the question, the password window and the progress window.
#include "upgrade/upSelfUpgrader.h"

#include "upgrade/TupSelfUpgraderPasswordForm.h"
#include "upgrade/TupSelfUpgraderUpgradeMessageForm.h"
#include "upgrade/TupSelfUpgraderWizardForm.h"

#include <QEventLoop>
#include <QPointer>

namespace vadev {

bool TupSelfUpgrader::askUpgrade(const QString &message)
{
    // The question window's answer is passed straight back; no state of the upgrader changes here.
    return TupSelfUpgraderUpgradeMessageForm::ShowUpgradeQuestion(message);
}

bool TupSelfUpgrader::askPassword()
{
    // The stored user name goes in and may come back edited; both stored credentials change only
    // when the window reports success, so a cancel leaves them as they were.
    QString username = HTTPUsername();
    QString password;
    if (!TupSelfUpgraderPasswordForm::ShowPasswordWindow(URLFileName(), username, password, URLHostName()))
        return false;
    SetHTTPUsername(username);
    SetHTTPPassword(password);
    return true;
}

void TupSelfUpgrader::ShowProgress()
{
    // Nothing is connected when no window is given back; UniqueConnection keeps repeated calls for
    // the same window from connecting AbortUpgrade twice.
    TupSelfUpgraderWizardForm *form = TupSelfUpgraderWizardForm::ShowProgressWindow(m_wizard);
    if (!form)
        return;
    // Aborting also removes the files written so far: a confirmed close is the user's "no".
    connect(form, &TupSelfUpgraderWizardForm::abortConfirmed, this, &TupSelfUpgrader::AbortUpgrade,
            Qt::UniqueConnection);
}

bool TupSelfUpgrader::progressOpen() const
{
    return TupSelfUpgraderWizardForm::instance() != nullptr;
}

void TupSelfUpgrader::progressFileLines(const QString &url, int number, int count)
{
    // Progress reports are dropped when no progress window is open, so the transfer may report
    // whether or not one was shown.
    if (TupSelfUpgraderWizardForm *form = TupSelfUpgraderWizardForm::instance()) {
        form->setFileURL(url);
        form->showFileCount(number, count);
    }
}

void TupSelfUpgrader::progressSizeLine(int contentLength)
{
    if (TupSelfUpgraderWizardForm *form = TupSelfUpgraderWizardForm::instance())
        form->showFileSize(contentLength);
}

void TupSelfUpgrader::progressFigures(quint8 percent, quint8 total, float rate, int secondsLeft)
{
    if (TupSelfUpgraderWizardForm *form = TupSelfUpgraderWizardForm::instance()) {
        form->setProgressCurrentFile(percent);
        form->setProgressAllFiles(total);
        form->showTransferRate(rate);
        form->showTimeLeft(secondsLeft);
    }
}

void TupSelfUpgrader::completedAndWait()
{
    // Held in a QPointer because the window may be deleted while the nested loop runs, and the
    // check below must then see null rather than a stale pointer.
    QPointer<TupSelfUpgraderWizardForm> form = TupSelfUpgraderWizardForm::instance();
    if (!form)
        return;
    form->ShowCompletedState();
    form->activateWindow();
    // The event loop keeps running (the main window stays usable) until the window has gone, whichever way.
    QEventLoop loop;
    connect(form, &TupSelfUpgraderWizardForm::closed, &loop, &QEventLoop::quit);
    connect(form, &QObject::destroyed, &loop, &QEventLoop::quit);
    // Entered only while the window is visible; a window that is already hidden may never send
    // closed, and the loop would never quit.
    if (form && form->isVisible())
        loop.exec();
}

void TupSelfUpgrader::closeWindows()
{
    // Both windows are single instances, each torn down through its own destroyInstance.
    TupSelfUpgraderUpgradeMessageForm::destroyInstance();
    TupSelfUpgraderWizardForm::destroyInstance();
}

} // namespace vadev
