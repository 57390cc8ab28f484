#pragma once

#include <QIcon>
#include <QImage>

class QPainter;
class QPointF;

namespace vadev {

// The program's own picture: an open cash book with a coin, drawn so it is sharp at any size.
QImage programIconImage(int size);
QIcon programIcon();

// The coin with the yen mark, centred on centre; shared by the icon and the sign-in picture.
void drawCoin(QPainter &painter, const QPointF &centre, qreal radius);

} // namespace vadev
