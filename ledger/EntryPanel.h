#pragma once

#include <QFrame>
#include <QPoint>

#include <memory>

namespace Ui {
class EntryPanel;
}

namespace vadev {

// The floating panel over the ledger grid through which lines are added and modified.
// The left button on its background drags it within the main window.
class EntryPanel final : public QFrame {
    Q_OBJECT
public:
    explicit EntryPanel(QWidget *parent = nullptr);
    ~EntryPanel() override;

    Ui::EntryPanel &ui() { return *m_ui; }

Q_SIGNALS:
    // A left click on the close picture.
    void closeClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::unique_ptr<Ui::EntryPanel> m_ui;
    bool m_dragging = false;
    QPoint m_grabOffset;
};

} // namespace vadev
