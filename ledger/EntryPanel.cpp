/*
 * Builds the fixed-size floating panel from its form, draws the close picture, ties each label to
 * its control and sets the Tab order. Mouse events on the close picture are filtered, so only a
 * left release inside it emits closeClicked and no press there reaches the panel. A left press on
 * the background starts a drag, moves place the panel inside its parent's rectangle, and a left
 * release ends the drag.
 */
#include "ledger/EntryPanel.h"

#include "ui_EntryPanel.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <iterator>

namespace vadev {

namespace {
QPixmap closePixmap()
{
    QPixmap pixmap(17, 17);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(196, 43, 28));
    painter.drawRoundedRect(QRectF(0.5, 0.5, 16, 16), 3, 3);
    painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
    // The cross runs from 5 to 12 on both axes, centred on 8.5, the middle of the 17-pixel square.
    painter.drawLine(QPointF(5, 5), QPointF(12, 12));
    painter.drawLine(QPointF(12, 5), QPointF(5, 12));
    return pixmap;
}
} // namespace

EntryPanel::EntryPanel(QWidget *parent) : QFrame(parent), m_ui(std::make_unique<Ui::EntryPanel>())
{
    m_ui->setupUi(this);
    setFixedSize(401, 217);
    m_ui->closePicture->setPixmap(closePixmap());
    m_ui->closePicture->setAccessibleName(QStringLiteral("关闭"));
    const std::pair<QLabel *, QWidget *> buddies[] = {{m_ui->categoryLabel, m_ui->categoryBox},
                                                      {m_ui->dateLabel, m_ui->dateBox},
                                                      {m_ui->summaryLabel, m_ui->summaryBox},
                                                      {m_ui->unitLabel, m_ui->unitBox},
                                                      {m_ui->incomeTotalLabel, m_ui->incomeTotalEdit},
                                                      {m_ui->receivedLabel, m_ui->receivedEdit},
                                                      {m_ui->expenseTotalLabel, m_ui->expenseTotalEdit},
                                                      {m_ui->paidLabel, m_ui->paidEdit}};
    for (const auto &[label, box] : buddies) {
        label->setBuddy(box);
        // Each control's accessible name is its label's text, so the pairs below must match what
        // the form shows.
        box->setAccessibleName(label->text());
    }
    // Index -1 with empty edit text makes the category box start blank instead of showing its
    // first item.
    m_ui->categoryBox->setCurrentIndex(-1);
    m_ui->categoryBox->setEditText(QString());
    m_ui->closePicture->installEventFilter(this);
    // Reading order; Enter has its own moves (EntryKeys), Tab walks every control.
    QWidget *const order[] = {m_ui->categoryBox,     m_ui->dateBox,      m_ui->summaryBox,       m_ui->unitBox,
                              m_ui->incomeTotalEdit, m_ui->receivedEdit, m_ui->expenseTotalEdit, m_ui->paidEdit,
                              m_ui->addButton,       m_ui->modifyButton};
    // Each control is linked to the one before it: the ten controls give nine setTabOrder calls.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

bool EntryPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_ui->closePicture) {
        const auto type = event->type();
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
            // Not the background: a press here never starts a drag.
            return true;
        }
        if (type == QEvent::MouseButtonRelease) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            // Counted only when the release lands inside the picture, so pressing and then moving
            // off it closes nothing.
            if (mouse->button() == Qt::LeftButton && m_ui->closePicture->rect().contains(mouse->position().toPoint()))
                Q_EMIT closeClicked();
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

EntryPanel::~EntryPanel() = default;

void EntryPanel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_dragging = true;
        // The press point in panel coordinates, kept so the panel moves without jumping under the
        // cursor.
        m_grabOffset = event->position().toPoint();
        event->accept();
        return;
    }
    QFrame::mousePressEvent(event);
}

void EntryPanel::mouseMoveEvent(QMouseEvent *event)
{
    // Without a parent there is no area to clamp to, so moves go to the default handling.
    if (!m_dragging || !parentWidget()) {
        QFrame::mouseMoveEvent(event);
        return;
    }
    // For example, with a parent 800 by 600 and the panel 401 by 217, x stays within 0 to 399 and
    // y within 0 to 383; a wanted x of -20 becomes 0. std::max keeps the upper bound at least 0
    // when the parent is smaller than the panel, as std::clamp requires.
    const QPoint wanted = mapToParent(event->position().toPoint()) - m_grabOffset;
    const QRect area = parentWidget()->rect();
    move(std::clamp(wanted.x(), 0, std::max(0, area.width() - width())),
         std::clamp(wanted.y(), 0, std::max(0, area.height() - height())));
    event->accept();
}

void EntryPanel::mouseReleaseEvent(QMouseEvent *event)
{
    // Only the left button ends a drag; releasing another button leaves it going.
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
    QFrame::mouseReleaseEvent(event);
}

} // namespace vadev
