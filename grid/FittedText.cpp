/*
 * Fits one line of text into a pixel width and draws it. fitText leaves text that already fits
 * unchanged. When keepWhole is set it tries smaller pixel sizes of the same font, down to a floor.
 * Otherwise, or when no size at or above that floor fits, it elides the text at the right in the
 * original font. The shrunk and cut flags record which of these happened.
 */
#include "grid/FittedText.h"

#include <QFontMetrics>
#include <QPainter>

#include <cmath>

namespace vadev {

namespace {
// Below this a figure is no longer worth reading on screen; it is then cut, and its tooltip tells it.
constexpr int smallestPixels = 7;

// Uses the font's own pixel size when it has one; otherwise the line height, at least 1, is taken
// as the starting size.
int pixelSize(const QFont &font)
{
    if (font.pixelSize() > 0)
        return font.pixelSize();
    return std::max(1, QFontMetrics(font).height());
}
} // namespace

FittedText fitText(const QFont &font, const QString &text, int width, bool keepWhole)
{
    FittedText fitted{font, text};
    const QFontMetrics metrics(font);
    const int advance = metrics.horizontalAdvance(text);
    // Empty or fitting text comes back with both flags false, so it needs no tooltip.
    if (advance <= width || text.isEmpty())
        return fitted;
    if (keepWhole && width > 0) {
        int size = pixelSize(font);
        // The first size is scaled from the width ratio, then stepped down, because advance does
        // not shrink exactly in proportion. For example, size 14, width 70 and advance 100 give
        // 9.8, so the first size tried is 9, then 8, then 7.
        const double wanted = size * double(width) / advance;
        size = std::min(size - 1, static_cast<int>(std::floor(wanted)));
        for (; size >= smallestPixels; --size) {
            fitted.font.setPixelSize(size);
            if (QFontMetrics(fitted.font).horizontalAdvance(text) <= width) {
                fitted.shrunk = true;
                return fitted;
            }
        }
        // No size down to the floor fits, so elision uses the caller's font. A width of 0 or less
        // skips shrinking altogether.
        fitted.font = font;
    }
    fitted.text = metrics.elidedText(text, Qt::ElideRight, width);
    fitted.cut = true;
    return fitted;
}

void drawFittedText(QPainter &painter, const QRect &area, Qt::Alignment alignment, const QString &text, bool keepWhole)
{
    const FittedText fitted = fitText(painter.font(), text, area.width(), keepWhole);
    // Only a shrunk result changes the painter's font, so only that case saves and restores the
    // painter.
    if (fitted.shrunk) {
        painter.save();
        painter.setFont(fitted.font);
        painter.drawText(area, int(alignment), fitted.text);
        painter.restore();
    } else {
        painter.drawText(area, int(alignment), fitted.text);
    }
}

} // namespace vadev
