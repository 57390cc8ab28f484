/*
 * Draws the program's icon with QPainter at run time: a 64-unit design of a rounded tile, an open
 * book and a coin, scaled to whatever pixel size is asked for. drawCoin paints the coin at any
 * centre and radius and restores the painter afterwards, so other drawings can reuse it.
 * programIcon collects renderings at seven sizes, each drawn for itself rather than scaled from
 * another.
 */
#include "resources/ProgramIcon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace vadev {

void drawCoin(QPainter &painter, const QPointF &centre, qreal radius)
{
    // save and restore hand the caller back its pen, brush and transform unchanged.
    painter.save();
    // Moving the gradient's centre up and to the left makes the light fall from that corner.
    QRadialGradient gold(centre - QPointF(radius * 0.35, radius * 0.35), radius * 1.4);
    gold.setColorAt(0, QColor(255, 231, 140));
    gold.setColorAt(0.6, QColor(236, 180, 40));
    gold.setColorAt(1, QColor(181, 122, 18));
    painter.setPen(QPen(QColor(150, 98, 10), radius * 0.08));
    painter.setBrush(gold);
    painter.drawEllipse(centre, radius, radius);
    painter.setPen(QPen(QColor(214, 156, 30), radius * 0.06));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, radius * 0.78, radius * 0.78);
    // The yen mark as strokes: no font needed.
    QPen mark(QColor(120, 74, 6), radius * 0.14, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(mark);
    // Every size follows the radius: two diagonals meet at the centre, a stem runs down to half
    // the radius, and two bars cross it.
    const qreal r = radius;
    painter.drawLine(centre + QPointF(-0.36 * r, -0.46 * r), centre + QPointF(0, 0.0));
    painter.drawLine(centre + QPointF(0.36 * r, -0.46 * r), centre + QPointF(0, 0.0));
    painter.drawLine(centre + QPointF(0, 0.0), centre + QPointF(0, 0.5 * r));
    painter.drawLine(centre + QPointF(-0.3 * r, 0.08 * r), centre + QPointF(0.3 * r, 0.08 * r));
    painter.drawLine(centre + QPointF(-0.3 * r, 0.3 * r), centre + QPointF(0.3 * r, 0.3 * r));
    painter.restore();
}

QImage programIconImage(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // The transparent fill leaves the corners outside the rounded tile clear.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The design uses a 64 by 64 space; for size 16 the scale is 0.25.
    p.scale(size / 64.0, size / 64.0);

    QLinearGradient tile(0, 0, 0, 64);
    tile.setColorAt(0, QColor(38, 120, 150));
    tile.setColorAt(1, QColor(20, 66, 104));
    p.setPen(Qt::NoPen);
    p.setBrush(tile);
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);

    // An open book: two pages with ruled lines.
    p.setBrush(QColor(250, 250, 245));
    p.setPen(QPen(QColor(200, 206, 212), 0.8));
    QPainterPath left;
    left.moveTo(10, 18);
    left.quadTo(20, 14, 31, 18);
    left.lineTo(31, 48);
    left.quadTo(20, 44, 10, 48);
    left.closeSubpath();
    QPainterPath right;
    right.moveTo(33, 18);
    right.quadTo(44, 14, 54, 18);
    right.lineTo(54, 48);
    right.quadTo(44, 44, 33, 48);
    right.closeSubpath();
    p.drawPath(left);
    p.drawPath(right);
    p.setPen(QPen(QColor(120, 160, 200), 1));
    // Ruled lines at y 24, 29, 34 and 39, each rising half a unit toward the spine.
    for (int y = 24; y <= 42; y += 5) {
        p.drawLine(QPointF(13, y), QPointF(28, y - 0.5));
        p.drawLine(QPointF(36, y - 0.5), QPointF(51, y));
    }
    p.setPen(QPen(QColor(200, 60, 50), 1));
    // A red margin line down the left page.
    p.drawLine(QPointF(16, 21), QPointF(16, 45));

    // The coin overlaps the lower corner of the right page.
    drawCoin(p, QPointF(46, 45), 11);
    return image;
}

QIcon programIcon()
{
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(QPixmap::fromImage(programIconImage(size)));
    return icon;
}

} // namespace vadev
