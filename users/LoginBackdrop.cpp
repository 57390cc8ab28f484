/*
 * Paints the sign-in backdrop into a pixmap of the requested size. loginBackdrop fills it white
 * and draws the ruled paper over the area below the band. It then paints the title band on top, so
 * the band and its gold rule cover the paper's upper edge. Both helpers share bandHeight, which
 * fixes where the band ends and the paper begins.
 */
#include "users/LoginBackdrop.h"

#include "platform/BuildConfigAccess.h"
#include "resources/ProgramIcon.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace vadev {

namespace {
// Height in pixels of the title band; the gold rule takes the 3 pixels below it, so the paper
// starts at 89.
constexpr int bandHeight = 86;

void drawBand(QPainter &p, int width)
{
    QLinearGradient sky(0, 0, width, bandHeight);
    sky.setColorAt(0, QColor(22, 62, 104));
    sky.setColorAt(1, QColor(34, 128, 140));
    p.fillRect(QRect(0, 0, width, bandHeight), sky);

    // A rising bar chart and its trend line, faint, at the right of the band.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 34));
    const int bars[] = {18, 30, 24, 42, 36, 56};
    for (int i = 0; i < 6; ++i)
        p.drawRect(QRectF(width - 176 + i * 26, bandHeight - 10 - bars[i], 16, bars[i]));
    QPainterPath trend;
    trend.moveTo(width - 176, bandHeight - 22);
    for (int i = 0; i < 6; ++i)
        trend.lineTo(width - 168 + i * 26, bandHeight - 18 - bars[i]);
    p.setPen(QPen(QColor(255, 214, 102, 170), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(trend);

    drawCoin(p, QPointF(44, bandHeight / 2.0), 22);

    QFont title;
    title.setFamilies(
        {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Microsoft YaHei"), QStringLiteral("SimSun")});
    title.setPixelSize(24);
    title.setBold(true);
    p.setFont(title);
    p.setPen(QColor(0, 0, 0, 70));
    // The same text is drawn first one pixel right and down in translucent black, which gives the
    // white title a shadow.
    p.drawText(QRect(81, 17, width - 90, 34), Qt::AlignLeft | Qt::AlignVCenter, productName());
    p.setPen(Qt::white);
    p.drawText(QRect(80, 16, width - 90, 34), Qt::AlignLeft | Qt::AlignVCenter, productName());
    QFont subtitle = title;
    subtitle.setBold(false);
    subtitle.setPixelSize(12);
    p.setFont(subtitle);
    p.setPen(QColor(214, 236, 240));
    p.drawText(QRect(82, 50, width - 90, 20), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("现金收支 · 日记账"));

    // A thin gold rule between band and paper.
    p.fillRect(QRect(0, bandHeight, width, 3), QColor(222, 170, 52));
}

void drawPaper(QPainter &p, const QSize &size)
{
    QLinearGradient paper(0, bandHeight, 0, size.height());
    paper.setColorAt(0, QColor(252, 252, 248));
    paper.setColorAt(1, QColor(232, 240, 246));
    p.fillRect(QRect(0, bandHeight + 3, size.width(), size.height() - bandHeight - 3), paper);
    p.setPen(QPen(QColor(176, 204, 228, 120), 1));
    for (int y = bandHeight + 26; y < size.height(); y += 22)
        p.drawLine(0, y, size.width(), y);
    p.setPen(QPen(QColor(220, 90, 80, 110), 1));
    p.drawLine(36, bandHeight + 3, 36, size.height());
    p.drawLine(39, bandHeight + 3, 39, size.height());
}
} // namespace

QPixmap loginBackdrop(const QSize &size)
{
    QPixmap pixmap(size);
    pixmap.fill(Qt::white);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    drawPaper(p, size);
    drawBand(p, size.width());
    return pixmap;
}

} // namespace vadev
