/*
 * Asks, in a single stay-on-top modal window, whether to upgrade now, with the release's message
 * set inside the question text. ShowUpgradeQuestion creates the window when none is registered,
 * fills it through prepare, runs exec() and turns only an accepted dialog into true. After each
 * question the window is unregistered and deleted later. destroyInstance can end a running
 * question from outside, and the question then answers false.
 */
#include "upgrade/TupSelfUpgraderUpgradeMessageForm.h"

#include "ui_TupSelfUpgraderUpgradeMessageForm.h"

#include "platform/Dialogs.h"
#include "upgrade/UpgradeTexts.h"
#include "upgrade/UpgradeWindowPlacement.h"

#include <QPointer>

namespace vadev {

namespace {
// The one window in existence, set by the constructor and cleared by the destructor,
// destroyInstance or the end of a question.
TupSelfUpgraderUpgradeMessageForm *s_instance = nullptr;
}

TupSelfUpgraderUpgradeMessageForm::TupSelfUpgraderUpgradeMessageForm()
    : QDialog(nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                           Qt::WindowStaysOnTopHint),
      m_ui(std::make_unique<Ui::TupSelfUpgraderUpgradeMessageForm>())
{
    m_ui->setupUi(this);
    s_instance = this;
    connect(m_ui->YesBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_ui->LaterBtn, &QPushButton::clicked, this, &QDialog::reject);
}

TupSelfUpgraderUpgradeMessageForm::~TupSelfUpgraderUpgradeMessageForm()
{
    if (s_instance == this)
        s_instance = nullptr;
}

TupSelfUpgraderUpgradeMessageForm *TupSelfUpgraderUpgradeMessageForm::instance()
{
    return s_instance;
}

void TupSelfUpgraderUpgradeMessageForm::destroyInstance()
{
    if (!s_instance)
        return;
    TupSelfUpgraderUpgradeMessageForm *form = s_instance;
    // Unregistering first keeps instance() from handing out a window that is about to go.
    s_instance = nullptr;
    form->hide(); // ends a running exec() with "no"
    form->deleteLater();
}

void TupSelfUpgraderUpgradeMessageForm::prepare(const QString &message)
{
    // The message gets a line break above and below only when it has text, so an empty message
    // leaves the question unbroken.
    const QString framed = message.isEmpty() ? message : QLatin1Char('\n') + message + QLatin1Char('\n');
    QLabel &label = *m_ui->Label1;
    // The label's width is fixed before the text is set, so heightForWidth two lines below wraps
    // at the final width.
    label.resize(width() - label.x() - 11, label.height());
    label.setText(upgradeDisplayText(UpgradeTextFmt(upgradeQuestionText, {applicationTitle(), framed})));
    label.resize(label.width(), label.heightForWidth(label.width()));
    setWindowTitle(upgradeDisplayText(UpgradeText(wizardCaptionText)));
    m_ui->YesBtn->setText(UpgradeText(yesButtonText));
    m_ui->LaterBtn->setText(UpgradeText(laterButtonText));
    m_ui->YesBtn->setAccessibleName(m_ui->YesBtn->text().remove(QLatin1Char('&')));
    m_ui->LaterBtn->setAccessibleName(m_ui->LaterBtn->text().remove(QLatin1Char('&')));
    setAccessibleDescription(label.text());

    // The button panel goes right under the label and is stretched to the dialog's width, and the
    // height is then fixed to fit both.
    const int clientHeight = label.y() + label.height() + m_ui->BottomPanel->height();
    m_ui->BottomPanel->move(0, clientHeight - m_ui->BottomPanel->height());
    m_ui->BottomPanel->resize(width(), m_ui->BottomPanel->height());
    fixDialogSize(*this, clientHeight);
}

bool TupSelfUpgraderUpgradeMessageForm::ShowUpgradeQuestion(const QString &message)
{
    if (!s_instance)
        new TupSelfUpgraderUpgradeMessageForm;
    QPointer<TupSelfUpgraderUpgradeMessageForm> form = s_instance;
    form->prepare(message);
    const bool yes = form->exec() == QDialog::Accepted;
    // The window is freed when it closes, so the next question starts afresh.
    if (form) {
        // The registration is cleared only if it still names this window, since destroyInstance
        // may already have cleared it.
        if (s_instance == form)
            s_instance = nullptr;
        form->deleteLater();
    }
    return yes;
}

void TupSelfUpgraderUpgradeMessageForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

// The stays-on-top flag, set before the first show, keeps it above the progress window and every
// other window; placing it does not activate or resize it.
void TupSelfUpgraderUpgradeMessageForm::FormShow()
{
    // Centring runs on every show, after the base class has shown the window.
    centreOnScreen(*this);
}

} // namespace vadev
