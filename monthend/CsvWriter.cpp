/*
 * Writes a grid as CSV. csvCell guards and quotes each cell, and csvRow joins a row's cells with
 * commas, ending it with CR LF in UTF-8. gridCsv emits a byte-order mark, a title row, one row per
 * shown record and a totals row from the footer. writeGridCsv builds the whole content in memory
 * first, then writes it through ReplacingFile and commits only after the full write.
 */
#include "monthend/CsvWriter.h"

#include "data/Dataset.h"
#include "ledger/GridSource.h"
#include "platform/Error.h"
#include "report/ReplacingFile.h"

#include <QRegularExpression>
#include <QStringList>

namespace vadev {

namespace {
bool isPlainNumber(const QString &text)
{
    // Matches an optional minus, digits and an optional fraction: "-12.5" matches, while "-1e3"
    // and "+5" do not, so those two get an apostrophe.
    static const QRegularExpression number(QStringLiteral(R"(^-?\d+(\.\d+)?$)"));
    return number.match(text).hasMatch();
}

QByteArray csvRow(const QStringList &cells)
{
    QStringList written;
    written.reserve(cells.size());
    for (const QString &cell : cells)
        written << csvCell(cell);
    return written.join(QLatin1Char(',')).toUtf8() + "\r\n";
}
} // namespace

QString csvCell(const QString &text)
{
    QString cell = text;
    static const QString formulaLeads = QStringLiteral("=+-@\t\r");
    if (!cell.isEmpty() && formulaLeads.contains(cell.front()) && !isPlainNumber(cell))
        cell.prepend(QLatin1Char('\''));
    // Quoting runs after the apostrophe is added, so "=a,b" is written as "'=a,b" in quotes. A
    // semicolon or leading or trailing whitespace also forces quotes.
    static const QRegularExpression needsQuotes(QStringLiteral("[,\"\r\n;]"));
    if (cell.contains(needsQuotes) || cell != cell.trimmed()) {
        cell.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        cell = QLatin1Char('"') + cell + QLatin1Char('"');
    }
    return cell;
}

QByteArray gridCsv(const GridSource &grid)
{
    QByteArray out = QByteArrayLiteral("\xEF\xBB\xBF");
    std::vector<int> columns;
    QStringList titles;
    for (int c = 0; c < grid.columnCount(); ++c) {
        if (!grid.columnVisible(c))
            continue;
        columns.push_back(c);
        // "收  入|已收金额" becomes "收入 已收金额": one title row a spreadsheet can filter on.
        QStringList parts = grid.columnCaption(c).split(QLatin1Char('|'));
        for (QString &part : parts)
            part.remove(QLatin1Char(' '));
        titles << parts.join(QLatin1Char(' '));
    }
    out += csvRow(titles);
    const Dataset *data = grid.dataset();
    // A missing or closed dataset still yields the title and totals rows. recordCount takes the
    // rows the dataset currently shows.
    const int rows = data && data->isOpen() ? data->recordCount() : 0;
    for (int row = 0; row < rows; ++row) {
        QStringList cells;
        for (int c : columns)
            cells << grid.cellText(row, c);
        out += csvRow(cells);
    }
    QStringList totals;
    for (int c : columns)
        totals << grid.footerDisplayText(c);
    out += csvRow(totals);
    return out;
}

void writeGridCsv(const GridSource &grid, const QString &path)
{
    const QByteArray bytes = gridCsv(grid);
    ReplacingFile file(path);
    QIODevice &device = file.open();
    // A short write throws before commit, so path keeps its earlier contents.
    if (device.write(bytes) != bytes.size())
        throw Error(QStringLiteral("不能写入文件“%1”：%2").arg(path, device.errorString()));
    file.commit();
}

} // namespace vadev
