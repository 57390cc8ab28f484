#pragma once

#include <QString>

#include <array>

namespace vadev {

class Dataset;

// Reads the lines a ledger dataset holds in memory, every line it read whatever it shows now: the day, the
// unit and the six amounts, straight from its columns.
class LedgerLines {
public:
    enum Amount { income, received, receivable, expense, paid, payable };
    static constexpr qint32 noDay = -2147483647 - 1;

    explicit LedgerLines(const Dataset &data); // throws vadev::Error when a ledger column is missing

    int count() const;
    qint32 day(int line) const; // the Julian day; noDay when the line holds no valid date
    QString unit(int line) const;
    double amount(int line, Amount which) const; // NaN when missing

private:
    const Dataset &m_data;
    int m_day;
    int m_unit;
    std::array<int, 6> m_amounts{};
};

} // namespace vadev
