#pragma once

#include <QByteArray>
#include <QString>

namespace vadev {

// Qt's PDF writer maps each glyph back to the lowest code point the font gives that glyph. Chinese fonts
// share a glyph between an ideograph and its Kangxi radical (入 U+5165 and ⼊ U+2F0A), so text copied or
// searched in the PDF read "收⼊" instead of "收入". These rewrite the text maps (ToUnicode CMaps) so that
// every radical reads as its ideograph. Each code is replaced by one of the same length, so no object
// moves and the cross-reference table stays right.
QByteArray withIdeographsForRadicals(QByteArray pdf);

// Applies that to a PDF file in place. Returns false when the file cannot be read or written.
bool repairPdfTextMap(const QString &path);

} // namespace vadev
