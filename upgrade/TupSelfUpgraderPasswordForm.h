#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TupSelfUpgraderPasswordForm;
}

namespace vadev {

// Asks for the user name and password a protected server demands. The password is handed to the
// server only: it is never stored or compared here, and each window starts with an empty one.
class TupSelfUpgraderPasswordForm final : public QDialog {
    Q_OBJECT
public:
    ~TupSelfUpgraderPasswordForm() override;

    // fileName: the file-name part of the requested address; host, when given, the server the password is
    // sent to (said in the window, with the encrypted connection it goes over). username is shown beforehand;
    // on OK both are replaced by what was typed and true is returned.
    static bool ShowPasswordWindow(const QString &fileName, QString &username, QString &password,
                                   const QString &host = {});
    static TupSelfUpgraderPasswordForm *instance();

    Ui::TupSelfUpgraderPasswordForm &ui() { return *m_ui; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    TupSelfUpgraderPasswordForm();
    void prepare(const QString &fileName, const QString &username, const QString &host);
    void OKBtnClick();

    std::unique_ptr<Ui::TupSelfUpgraderPasswordForm> m_ui;
    QString *m_username = nullptr;
    QString *m_password = nullptr;
};

} // namespace vadev
