/*
 * Runs the non-modal progress window of an upgrade's downloads and then its completed state, as a
 * single window registered in s_instance that deletes itself on close. ShowProgressWindow creates
 * or reuses the window, applies texts and settings through prepare and returns at once. The caller
 * then feeds addresses, counts, sizes and percentages through the setters and show functions, and
 * finally calls ShowCompletedState. Every close passes through FormClose: the finish button closes
 * without a question and emits finishClicked, while the cancel button, Esc and the close box ask
 * first and emit abortConfirmed on Yes; closed(aborted) follows in both cases.
 */
#include "upgrade/TupSelfUpgraderWizardForm.h"

#include "ui_TupSelfUpgraderWizardForm.h"

#include "platform/Dialogs.h"
#include "platform/Services.h"
#include "upgrade/UpgradeWindowPlacement.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QTimer>

namespace vadev {

namespace {
TupSelfUpgraderWizardForm *s_instance = nullptr;

QString withoutAccelerator(QString text)
{
    return text.remove(QLatin1Char('&'));
}

void setButton(QPushButton &button, const QString &text)
{
    button.setText(text);
    button.setAccessibleName(withoutAccelerator(text));
}
} // namespace

TupSelfUpgraderWizardForm::TupSelfUpgraderWizardForm()
    : QDialog(nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_ui(std::make_unique<Ui::TupSelfUpgraderWizardForm>())
{
    m_ui->setupUi(this);
    // A closed window frees itself; FormClose clears s_instance beforehand, so instance() never
    // returns the closed window.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    s_instance = this;
    // The size is fixed at the designed height.
    fixDialogSize(*this, height());

    QFont title = m_ui->WizardTitle->font();
    // Several families are listed so the title still finds a serif face on systems that lack the
    // first one.
    title.setFamilies(
        {QStringLiteral("Times New Roman"), QStringLiteral("Noto Serif CJK SC"), QStringLiteral("DejaVu Serif")});
    title.setStyleHint(QFont::Serif);
    title.setPointSize(15);
    title.setBold(true);
    title.setItalic(true);
    m_ui->WizardTitle->setFont(title);

    // The address line reads like a label in the highlight colour and takes no typing.
    QPalette address = m_ui->FileURL->palette();
    address.setColor(QPalette::Base, address.color(QPalette::Window));
    address.setColor(QPalette::Text, address.color(QPalette::Highlight));
    m_ui->FileURL->setPalette(address);
    // The filter sends the address line's events through FileURLKeyPress.
    m_ui->FileURL->installEventFilter(this);
    m_ui->FileURL->setAccessibleName(m_ui->LDownloadingFileFrom->text());

    // Engraved corner text: the light copy one pixel right of and below the dark one.
    QPalette shadow = m_ui->AboutShadow->palette();
    shadow.setColor(QPalette::WindowText, shadow.color(QPalette::Light));
    m_ui->AboutShadow->setPalette(shadow);
    QPalette engraved = m_ui->AboutLabel->palette();
    engraved.setColor(QPalette::WindowText, engraved.color(QPalette::Dark));
    m_ui->AboutLabel->setPalette(engraved);
    m_ui->AboutLabel->setAttribute(Qt::WA_TranslucentBackground);
    // Raised above the shadow copy so the dark text is drawn over the light one, and its
    // translucent background lets the shadow show through.
    m_ui->AboutLabel->raise();

    connect(m_ui->FinishBtn, &QPushButton::clicked, this, &TupSelfUpgraderWizardForm::FinishBtnClick);
    connect(m_ui->CancelBtn, &QPushButton::clicked, this, &TupSelfUpgraderWizardForm::CancelBtnClick);
}

TupSelfUpgraderWizardForm::~TupSelfUpgraderWizardForm()
{
    if (s_instance == this)
        s_instance = nullptr;
}

TupSelfUpgraderWizardForm *TupSelfUpgraderWizardForm::instance()
{
    return s_instance;
}

void TupSelfUpgraderWizardForm::destroyInstance()
{
    if (!s_instance)
        return;
    TupSelfUpgraderWizardForm *form = s_instance;
    s_instance = nullptr;
    form->hide();
    form->deleteLater();
}

TupSelfUpgraderWizardForm *TupSelfUpgraderWizardForm::ShowProgressWindow(const TupSelfUpgraderWizard &settings)
{
    if (!s_instance)
        new TupSelfUpgraderWizardForm;
    TupSelfUpgraderWizardForm *form = s_instance;
    form->prepare(settings);
    // prepare runs before this check because changing a window flag on a shown window hides it in
    // Qt, and the check shows it again. A window that is already visible is left where it is and
    // not centred again.
    if (!form->isVisible()) {
        form->show();
        centreOnScreen(*form);
    }
    return form;
}

void TupSelfUpgraderWizardForm::prepare(const TupSelfUpgraderWizard &settings)
{
    const QString mark = QLatin1Char(' ') + selfUpgraderMark() + QLatin1Char(' ');
    m_ui->AboutLabel->setText(mark);
    m_ui->AboutShadow->setText(mark);
    // The flag is only ever added here, never removed, so a later call with StayOnTop false leaves
    // the window on top.
    if (settings.StayOnTop && !(windowFlags() & Qt::WindowStaysOnTopHint))
        setWindowFlag(Qt::WindowStaysOnTopHint, true); // takes effect when shown
    if (!settings.Pic118x218.isNull())
        m_ui->Image1->setPixmap(settings.Pic118x218);

    // Every text is set again on each call, so a language chosen since the last call shows at
    // once.
    m_ui->EstimatedTimeLeftLab->setText(UpgradeText(preparingText));
    setWindowTitle(UpgradeText(wizardCaptionText));
    m_ui->WizardTitle->setText(UpgradeText(downloadingFilesText));
    m_ui->LCurrentFile->setTitle(QLatin1Char(' ') + UpgradeText(currentFileText) + QLatin1Char(' '));
    m_ui->LAllFiles->setTitle(QLatin1Char(' ') + UpgradeText(allFilesText) + QLatin1Char(' '));
    m_ui->LDownloadingFileFrom->setText(UpgradeText(downloadingFromText));
    m_ui->FileURL->setAccessibleName(UpgradeText(downloadingFromText));
    m_ui->ProgressCurrentFile->setAccessibleName(UpgradeText(currentFileText));
    m_ui->ProgressAllFiles->setAccessibleName(UpgradeText(allFilesText));
    setButton(*m_ui->FinishBtn, UpgradeText(nextButtonText));
    setButton(*m_ui->CancelBtn, UpgradeText(cancelButtonText));
}

void TupSelfUpgraderWizardForm::ShowCompletedState()
{
    // Read through completed(); nothing in this file sets it back to false.
    m_completed = true;
    m_ui->WizardTitle->setText(UpgradeText(upgradeCompletedText));
    QLabel &note = *m_ui->AfterNote;
    note.setText(upgradeDisplayText(UpgradeTextFmt(completionNoteText, {applicationTitle()})));
    note.resize(note.width(), note.heightForWidth(note.width()));
    // Both progress groups go, cancel is disabled, which also makes Esc do nothing through
    // reject(), and finish becomes the default OK button.
    m_ui->LCurrentFile->hide();
    m_ui->LAllFiles->hide();
    m_ui->CancelBtn->setEnabled(false);
    m_ui->CancelBtn->setDefault(false);
    setButton(*m_ui->FinishBtn, UpgradeText(okButtonText));
    m_ui->FinishBtn->setEnabled(true);
    m_ui->FinishBtn->setDefault(true);
    m_ui->FinishBtn->setFocus();
}

void TupSelfUpgraderWizardForm::setFileURL(const QString &url)
{
    m_ui->FileURL->setText(url);
    // The cursor goes to the start, so a long address shows its beginning rather than its end.
    m_ui->FileURL->setCursorPosition(0);
}

void TupSelfUpgraderWizardForm::setAllDownloading(const QString &text)
{
    m_ui->AllDownloading->setText(text);
}

void TupSelfUpgraderWizardForm::setFileSizeText(const QString &text)
{
    m_ui->FileSizeLab->setText(text);
}

void TupSelfUpgraderWizardForm::setTransferRateText(const QString &text)
{
    m_ui->TransferRateLab->setText(text);
}

void TupSelfUpgraderWizardForm::setEstimatedTimeLeftText(const QString &text)
{
    m_ui->EstimatedTimeLeftLab->setText(text);
}

void TupSelfUpgraderWizardForm::setProgressCurrentFile(int percent)
{
    // Values are clamped: 150 shows as 100, and -5 as 0.
    m_ui->ProgressCurrentFile->setValue(qBound(0, percent, 100));
}

void TupSelfUpgraderWizardForm::setProgressAllFiles(int percent)
{
    m_ui->ProgressAllFiles->setValue(qBound(0, percent, 100));
}

void TupSelfUpgraderWizardForm::showFileCount(int number, int count)
{
    setAllDownloading(UpgradeTextFmt(downloadingCountText, {number, count}));
}

void TupSelfUpgraderWizardForm::showFileSize(qint64 bytes)
{
    // Bytes become kilobytes of 1024: 1536 bytes are passed on as 1.5.
    setFileSizeText(UpgradeTextFmt(fileSizeText, {static_cast<double>(bytes) / 1024.0}));
}

void TupSelfUpgraderWizardForm::showTransferRate(double kilobytesPerSecond)
{
    setTransferRateText(UpgradeTextFmt(transferRateText, {kilobytesPerSecond}));
}

void TupSelfUpgraderWizardForm::showTimeLeft(qint64 seconds)
{
    setEstimatedTimeLeftText(estimatedTimeLeftText(seconds));
}

bool TupSelfUpgraderWizardForm::eventFilter(QObject *watched, QEvent *event)
{
    // Only the address line's events are examined, and a true result swallows the event.
    if (watched == m_ui->FileURL && FileURLKeyPress(event))
        return true;
    return QDialog::eventFilter(watched, event);
}

// Every typed character is discarded: the address can be selected and copied, never changed.
bool TupSelfUpgraderWizardForm::FileURLKeyPress(QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    // Keys without text, such as the arrows with or without Shift, pass so the address can still
    // be selected, and the copy shortcut is let through explicitly.
    return !key->text().isEmpty() && !key->matches(QKeySequence::Copy);
}

void TupSelfUpgraderWizardForm::FinishBtnClick()
{
    // m_finishing tells FormClose that this close is a finish, so no question is asked.
    m_finishing = true;
    close();
}

// Posts the close command, so the close question runs as for the close box.
void TupSelfUpgraderWizardForm::CancelBtnClick()
{
    QTimer::singleShot(0, this, [this] { close(); });
}

// Esc presses the cancel button, and does nothing once that is disabled.
void TupSelfUpgraderWizardForm::reject()
{
    // Without this, QDialog::reject would hide the window without a close event, passing over the
    // question and the signals.
    if (m_ui->CancelBtn->isEnabled())
        m_ui->CancelBtn->click();
}

void TupSelfUpgraderWizardForm::closeEvent(QCloseEvent *event)
{
    FormClose(event);
}

void TupSelfUpgraderWizardForm::FormClose(QCloseEvent *event)
{
    // After destroyInstance or an earlier accepted close, s_instance no longer names this window,
    // so it closes without a question or a signal.
    if (s_instance != this) { // already being destroyed
        event->accept();
        return;
    }
    bool aborted = false;
    if (!m_finishing) {
        const MessageRequest question{applicationTitle(), upgradeDisplayText(UpgradeText(abortQuestionText)),
                                      MsgIcon::Question, Yes | No, Yes};
        // Any answer other than Yes ignores the close and leaves the window open, with nothing
        // emitted.
        if (services().dialogs->ask(this, question) != Yes) {
            event->ignore();
            return;
        }
        aborted = true;
    }
    // Cleared so that the flag does not carry over to any later close.
    m_finishing = false;
    event->accept();
    s_instance = nullptr; // freed once the close is done
    // finishClicked or abortConfirmed comes first and closed comes last, once each for every
    // accepted close.
    if (aborted)
        Q_EMIT abortConfirmed();
    else
        Q_EMIT finishClicked();
    Q_EMIT closed(aborted);
}

} // namespace vadev
