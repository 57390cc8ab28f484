#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TupSelfUpgraderUpgradeMessageForm;
}

namespace vadev {

// Announces a newer release with its message and asks whether to upgrade now. Always on top, modal,
// at most one at a time.
class TupSelfUpgraderUpgradeMessageForm final : public QDialog {
    Q_OBJECT
public:
    ~TupSelfUpgraderUpgradeMessageForm() override;

    // True only when the user chose to upgrade; Later, Esc and the close box give false.
    static bool ShowUpgradeQuestion(const QString &message);
    static TupSelfUpgraderUpgradeMessageForm *instance();
    // Closes and destroys the window, if there is one, without an answer.
    static void destroyInstance();

    Ui::TupSelfUpgraderUpgradeMessageForm &ui() { return *m_ui; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    TupSelfUpgraderUpgradeMessageForm();
    void FormShow();
    void prepare(const QString &message);

    std::unique_ptr<Ui::TupSelfUpgraderUpgradeMessageForm> m_ui;
};

} // namespace vadev
