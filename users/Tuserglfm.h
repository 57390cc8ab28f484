#pragma once

#include <QWidget>

#include <memory>

class QKeyEvent;

namespace Ui {
class Tuserglfm;
}

namespace vadev {

// The administrator's user management: reset a password to the default, add and delete accounts.
// Everything but the administrator's own sign-in stays disabled until that sign-in succeeds.
class Tuserglfm final : public QWidget {
    Q_OBJECT
public:
    explicit Tuserglfm(QWidget *owner = nullptr);
    ~Tuserglfm() override;

    Ui::Tuserglfm &ui() { return *m_ui; }

    void FormShow();
    bool LabeledEdit1KeyPress(QKeyEvent *key);
    void BitBtn3Click();
    void ListBox1Click();
    void BitBtn4Click();
    void BitBtn5Click();
    void BitBtn7Click();
    void BitBtn9Click();
    void BitBtn2Click();
    void FormClose();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void fillList();

    std::unique_ptr<Ui::Tuserglfm> m_ui;
};

} // namespace vadev
