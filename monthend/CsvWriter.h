#pragma once

#include <QByteArray>
#include <QString>

namespace vadev {

class GridSource;

// One cell as CSV holds it: quoted when it holds the delimiter, a quote or a line break. A text a spreadsheet
// would take for a formula (leading "=", "+", "-", "@", a tab or a carriage return) gets a leading apostrophe,
// so opening the file runs nothing; plain numbers, negative ones too, stay numbers.
QString csvCell(const QString &text);

// The grid's visible columns and its rows in their current order as the grid shows them, then the footer as a
// totals row: UTF-8 with a byte-order mark, so spreadsheets read the Chinese texts right.
QByteArray gridCsv(const GridSource &grid);
// Writes gridCsv to path through a temporary file: a failure leaves an earlier file as it was. Throws
// vadev::Error.
void writeGridCsv(const GridSource &grid, const QString &path);

} // namespace vadev
