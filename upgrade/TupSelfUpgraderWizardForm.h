#pragma once

#include "upgrade/TupSelfUpgraderWizard.h"

#include <QDialog>

#include <memory>

namespace Ui {
class TupSelfUpgraderWizardForm;
}

namespace vadev {

// The progress window: the downloads while they run, then the completed state. Not modal, at most
// one at a time. Closing it other than with the finish button asks first and then reports an abort.
class TupSelfUpgraderWizardForm final : public QDialog {
    Q_OBJECT
public:
    ~TupSelfUpgraderWizardForm() override;

    // Opens the window in its downloading state (or brings the existing one up) and returns at once.
    static TupSelfUpgraderWizardForm *ShowProgressWindow(const TupSelfUpgraderWizard &settings);
    static TupSelfUpgraderWizardForm *instance();
    // For stopping an upgrade: the window goes without a question and without a signal.
    static void destroyInstance();

    void ShowCompletedState();
    bool completed() const { return m_completed; }

    // The lines and bars, written as the downloads go.
    void setFileURL(const QString &url);
    void setAllDownloading(const QString &text);
    void setFileSizeText(const QString &text);
    void setTransferRateText(const QString &text);
    void setEstimatedTimeLeftText(const QString &text);
    void setProgressCurrentFile(int percent);
    void setProgressAllFiles(int percent);
    // The same lines from figures, through the text table.
    void showFileCount(int number, int count); // "Downloading 2 of 3"
    void showFileSize(qint64 bytes);           // in Kb, one decimal
    void showTransferRate(double kilobytesPerSecond);
    void showTimeLeft(qint64 seconds); // h:mm:ss

    Ui::TupSelfUpgraderWizardForm &ui() { return *m_ui; }

Q_SIGNALS:
    // The finish button closed the window; the upgrade goes on.
    void finishClicked();
    // The close question was answered Yes; the window is already closed. The upgrader aborts.
    void abortConfirmed();
    // The window closed, either way.
    void closed(bool aborted);

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TupSelfUpgraderWizardForm();
    void prepare(const TupSelfUpgraderWizard &settings);
    bool FileURLKeyPress(QEvent *event);
    void FinishBtnClick();
    void CancelBtnClick();
    void FormClose(QCloseEvent *event);

    std::unique_ptr<Ui::TupSelfUpgraderWizardForm> m_ui;
    bool m_completed = false;
    bool m_finishing = false;
};

} // namespace vadev
