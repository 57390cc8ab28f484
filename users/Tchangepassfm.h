/*
 * Declares the password-change window. Its handler methods are public, so they can be called from
 * outside as well as through the connections made in the constructor. The window owns the
 * generated form through m_ui.
 */
#pragma once

#include <QWidget>

#include <memory>

class QKeyEvent;

namespace Ui {
class Tchangepassfm;
}

namespace vadev {

// The operator's password change: a tool window, opened by open-or-raise, discarded when closed.
class Tchangepassfm final : public QWidget {
    Q_OBJECT
public:
    explicit Tchangepassfm(QWidget *owner = nullptr);
    ~Tchangepassfm() override;

    // Gives direct access to the generated form's widgets, which live as long as the window.
    Ui::Tchangepassfm &ui() { return *m_ui; }

    void FormShow();
    void ComboBox1Click();
    bool Edit1KeyPress(QKeyEvent *key);
    bool Edit14KeyPress(QKeyEvent *key);
    bool Edit15KeyPress(QKeyEvent *key);
    void bitbtn4Click();
    void BitBtn1Click();
    void FormClose();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    std::unique_ptr<Ui::Tchangepassfm> m_ui;
};

} // namespace vadev
