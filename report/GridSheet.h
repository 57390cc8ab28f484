#pragma once

#include <QString>

#include <functional>
#include <vector>

namespace vadev {

class GridSource;

// What stands above the titles of an exported sheet.
struct SheetHeading {
    QString title;
    QString beginDate;
    QString endDate;
    QString userName;
};

// The grid in its current state (rows in their order, visible columns, two-level titles, the footer) as a
// bare BIFF worksheet stream.
class GridSheet {
public:
    // Every worksheet row is a 16-bit number.
    static constexpr int sheetRows = 0x10000;

    // write() needs the grid's dataset open.
    GridSheet(const GridSource &grid, SheetHeading heading);

    int records() const { return m_records; }
    // How many ledger lines one sheet holds under this heading, titles and footer.
    int linesThatFit() const;
    // Written beside path and renamed over it only when whole: a failure (thrown) leaves an earlier file as it
    // was. lineWritten gets the count of lines written so far after each one.
    void write(const QString &path, const std::function<void(int)> &lineWritten = {}) const;

private:
    int headerRows() const;
    int titleLevels() const;

    const GridSource &m_grid;
    SheetHeading m_heading;
    std::vector<int> m_visibleColumns;
    std::vector<int> m_dataFields; // field index per data cell; -1 when the grid names a field the data lack
    int m_records = 0;
};

} // namespace vadev
