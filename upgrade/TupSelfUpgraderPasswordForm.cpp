/*
 * Shows one modal window that asks for a user name and password, reusing or creating a single
 * window registered in s_instance. ShowPasswordWindow points the window at the caller's two
 * strings, fills its texts through prepare, runs it modally and, on OK, copies the typed values
 * back through those pointers before the dialog closes. After every run the pointers are cleared
 * and the window is scheduled for deletion, so each request builds a fresh window.
 */
#include "upgrade/TupSelfUpgraderPasswordForm.h"

#include "ui_TupSelfUpgraderPasswordForm.h"

#include "upgrade/UpgradeNotices.h"
#include "upgrade/UpgradeTexts.h"
#include "upgrade/UpgradeWindowPlacement.h"

#include <QPointer>

namespace vadev {

namespace {
// The one window in existence: set by the constructor, cleared by the destructor or after a run,
// and read by instance().
TupSelfUpgraderPasswordForm *s_instance = nullptr;

QString withoutAccelerator(QString text)
{
    return text.remove(QLatin1Char('&'));
}
} // namespace

TupSelfUpgraderPasswordForm::TupSelfUpgraderPasswordForm()
    : QDialog(nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_ui(std::make_unique<Ui::TupSelfUpgraderPasswordForm>())
{
    m_ui->setupUi(this);
    // Registering here is how ShowPasswordWindow finds the window it has just created with a bare
    // new.
    s_instance = this;
    m_ui->UsernameLab->setBuddy(m_ui->UsernameEdit);
    m_ui->PasswordLab->setBuddy(m_ui->PasswordEdit);
    m_ui->PasswordEdit->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    // The values are copied before accept(), because exec() returns right after and the caller's
    // strings are unhooked then.
    connect(m_ui->OKBtn, &QPushButton::clicked, this, [this] {
        OKBtnClick();
        accept();
    });
    connect(m_ui->CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

TupSelfUpgraderPasswordForm::~TupSelfUpgraderPasswordForm()
{
    if (s_instance == this)
        s_instance = nullptr;
}

TupSelfUpgraderPasswordForm *TupSelfUpgraderPasswordForm::instance()
{
    return s_instance;
}

void TupSelfUpgraderPasswordForm::prepare(const QString &fileName, const QString &username, const QString &host)
{
    QLabel &label = *m_ui->Label1;
    QString text = UpgradeTextFmt(passwordProtectedText, {fileName});
    if (!host.isEmpty())
        text += QStringLiteral("\r\r") + passwordGoesOnlyToText(host);
    label.setText(upgradeDisplayText(text));
    // The label grows to fit its wrapped text, and the height computed below depends on that.
    label.resize(label.width(), label.heightForWidth(label.width()));
    setWindowTitle(UpgradeText(enterPasswordText));
    m_ui->UsernameLab->setText(UpgradeText(userNameText));
    m_ui->UsernameEdit->setText(username);
    m_ui->PasswordLab->setText(UpgradeText(passwordText));
    m_ui->PasswordEdit->clear();
    m_ui->OKBtn->setText(UpgradeText(okButtonText));
    m_ui->CancelBtn->setText(UpgradeText(cancelButtonText));
    m_ui->UsernameEdit->setAccessibleName(m_ui->UsernameLab->text());
    m_ui->PasswordEdit->setAccessibleName(m_ui->PasswordLab->text());
    m_ui->OKBtn->setAccessibleName(withoutAccelerator(m_ui->OKBtn->text()));
    m_ui->CancelBtn->setAccessibleName(withoutAccelerator(m_ui->CancelBtn->text()));
    setAccessibleDescription(label.text());

    // The client height is the label's bottom plus the button panel, which is then moved to sit at
    // the very bottom.
    const int clientHeight = label.y() + label.height() + m_ui->BottomPanel->height();
    m_ui->BottomPanel->move(0, clientHeight - m_ui->BottomPanel->height());
    fixDialogSize(*this, clientHeight);
}

void TupSelfUpgraderPasswordForm::OKBtnClick()
{
    // Both pointers are null outside ShowPasswordWindow, so a click at any other time writes
    // nothing.
    if (m_username)
        *m_username = m_ui->UsernameEdit->text();
    if (m_password)
        *m_password = m_ui->PasswordEdit->text();
}

bool TupSelfUpgraderPasswordForm::ShowPasswordWindow(const QString &fileName, QString &username, QString &password,
                                                     const QString &host)
{
    if (!s_instance)
        new TupSelfUpgraderPasswordForm;
    // The QPointer turns null if the window is deleted while exec() runs, and the check below
    // relies on that.
    QPointer<TupSelfUpgraderPasswordForm> form = s_instance;
    form->m_username = &username;
    form->m_password = &password;
    form->prepare(fileName, username, host);
    const bool ok = form->exec() == QDialog::Accepted;
    // Freed on closing, so the next request starts with an empty password field.
    if (form) {
        form->m_username = nullptr;
        form->m_password = nullptr;
        // The registration is cleared only while it still names this window, so a newer window
        // keeps its place.
        if (s_instance == form)
            s_instance = nullptr;
        form->deleteLater();
    }
    return ok;
}

void TupSelfUpgraderPasswordForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    centreOnScreen(*this);
    // The cursor goes to the field the user still has to fill: the name when none is known,
    // otherwise the password.
    if (m_ui->UsernameEdit->text().isEmpty())
        m_ui->UsernameEdit->setFocus();
    else
        m_ui->PasswordEdit->setFocus();
}

} // namespace vadev
