#pragma once

#include <QFont>
#include <QString>

class QPainter;
class QRect;

namespace vadev {

// How a text is drawn in a cell of a given width. A number is never cut: when it is wider than its cell it
// is drawn in a smaller font (the print renderer squeezes it the same way). Other texts end in "…" when
// they do not fit. A text that is cut or drawn smaller than usual carries a tooltip with the whole text.
struct FittedText {
    QFont font;
    QString text;
    bool shrunk = false;
    bool cut = false;
    bool needsTooltip() const { return shrunk || cut; }
};

FittedText fitText(const QFont &font, const QString &text, int width, bool keepWhole);

// Draws text in area as fitText would have it, vertically centred with the given alignment.
void drawFittedText(QPainter &painter, const QRect &area, Qt::Alignment alignment, const QString &text, bool keepWhole);

} // namespace vadev
