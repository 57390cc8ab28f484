/*
 * Draws the toolbar pictures with QPainter in a 32 by 32 unit space instead of loading image
 * files. drawPicture picks one design per ToolbarPicture value; the new-line and delete-line
 * pictures share drawPage, a ruled sheet with a coloured disc, onto which they draw a white plus
 * or cross. toolbarIcon renders the chosen picture at 1x and 2x device pixel ratio into one QIcon.
 */
#include "resources/ToolbarIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace vadev {

namespace {
void drawPage(QPainter &p, const QColor &accent)
{
    QPainterPath page;
    page.moveTo(7, 3);
    page.lineTo(20, 3);
    // The cut from (20,3) to (26,9) is the folded top-right corner.
    page.lineTo(26, 9);
    page.lineTo(26, 29);
    page.lineTo(7, 29);
    page.closeSubpath();
    p.setPen(QPen(QColor(90, 98, 110), 1.2));
    p.setBrush(Qt::white);
    p.drawPath(page);
    p.setPen(QPen(QColor(160, 168, 180), 1.2));
    for (int y = 12; y <= 24; y += 4)
        p.drawLine(QPointF(10, y), QPointF(22, y));
    p.setPen(Qt::NoPen);
    p.setBrush(accent);
    // The disc spans 16 to 30 on both axes, centred at (23,23), where both callers centre their
    // white mark.
    p.drawEllipse(QRectF(16, 16, 14, 14));
}

void drawPicture(QPainter &p, ToolbarPicture picture)
{
    p.setRenderHint(QPainter::Antialiasing);
    switch (picture) {
    case ToolbarPicture::NewLine:
        drawPage(p, QColor(46, 139, 87));
        p.setPen(QPen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(23, 19), QPointF(23, 27));
        p.drawLine(QPointF(19, 23), QPointF(27, 23));
        break;
    case ToolbarPicture::DeleteLine:
        drawPage(p, QColor(200, 55, 45));
        p.setPen(QPen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(20, 20), QPointF(26, 26));
        p.drawLine(QPointF(26, 20), QPointF(20, 26));
        break;
    case ToolbarPicture::Print:
        p.setPen(QPen(QColor(70, 78, 90), 1.2));
        p.setBrush(Qt::white);
        // Paper in the tray, the printer body over it, a sheet coming out in front with one line
        // on it, and a green lamp.
        p.drawRect(QRectF(9, 3, 14, 10));
        p.setBrush(QColor(96, 110, 130));
        p.drawRoundedRect(QRectF(3, 12, 26, 12), 3, 3);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(9, 20, 14, 9));
        p.setPen(QPen(QColor(160, 168, 180), 1));
        p.drawLine(QPointF(11, 24), QPointF(21, 24));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(120, 220, 120));
        p.drawEllipse(QRectF(24, 15, 3, 3));
        break;
    case ToolbarPicture::Reports: {
        // Bars of a month chart over a base line, with the balance as a line across them.
        p.setPen(QPen(QColor(70, 78, 90), 1.4));
        p.drawLine(QPointF(3, 28), QPointF(29, 28));
        p.setPen(Qt::NoPen);
        const qreal heights[] = {10, 16, 8, 20};
        for (int i = 0; i < 4; ++i) {
            p.setBrush(i % 2 == 0 ? QColor(46, 139, 87) : QColor(200, 55, 45));
            // Bars start at x 5 and step 6.2 units, alternating green and red; each rises from the
            // base line at y 28 by its height.
            p.drawRect(QRectF(5 + 6.2 * i, 28 - heights[i], 4.6, heights[i]));
        }
        p.setPen(QPen(QColor(52, 101, 164), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        const QPointF line[] = {{5, 14}, {12, 11}, {18, 13}, {27, 5}};
        p.drawPolyline(line, 4);
        break;
    }
    case ToolbarPicture::Backup: {
        const QColor body(52, 101, 164);
        p.setPen(QPen(body.darker(130), 1.2));
        // Drawn from the lowest disc up, so each upper disc covers the one below; lower discs are
        // 15% lighter per step.
        for (int i = 2; i >= 0; --i) {
            p.setBrush(body.lighter(100 + 15 * i));
            p.drawRoundedRect(QRectF(5, 5 + 7.5 * i, 22, 8), 10, 4);
        }
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(245, 170, 40));
        QPainterPath arrow;
        arrow.moveTo(24, 18);
        arrow.lineTo(31, 25);
        arrow.lineTo(24, 32);
        arrow.closeSubpath();
        p.drawPath(arrow);
        p.drawRect(QRectF(17, 23, 8, 4));
        break;
    }
    case ToolbarPicture::Settings: {
        p.translate(16, 16);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(110, 118, 130));
        for (int i = 0; i < 8; ++i) {
            p.drawRoundedRect(QRectF(-3, -14, 6, 8), 1.5, 1.5);
            // Eight teeth turned 45 degrees apart go round once; the body circle drawn afterwards
            // covers their inner ends.
            p.rotate(45);
        }
        p.drawEllipse(QRectF(-10, -10, 20, 20));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(-4.5, -4.5, 9, 9));
        break;
    }
    case ToolbarPicture::Support:
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 120, 200));
        p.drawEllipse(QRectF(2, 2, 28, 28));
        p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // Qt arc angles are in sixteenths of a degree: the question mark's hook starts at the left
        // and sweeps 220 degrees clockwise.
        p.drawArc(QRectF(10.5, 7, 11, 10), 180 * 16, -220 * 16);
        p.drawLine(QPointF(16, 17.5), QPointF(16, 19.5));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(14.2, 22.5, 3.6, 3.6));
        break;
    }
}
} // namespace

QIcon toolbarIcon(ToolbarPicture picture)
{
    QIcon icon;
    for (int scale : {1, 2}) {
        QPixmap pixmap(32 * scale, 32 * scale);
        // With the ratio set, the 2x pixmap still spans 32 logical units, so drawPicture needs no
        // scaling.
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        drawPicture(painter, picture);
        // Painting must end before the pixmap is added to the icon.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace vadev
