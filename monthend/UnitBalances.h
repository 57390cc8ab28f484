#pragma once

#include "ledger/FooterSums.h"

#include <QDate>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace vadev {

class Dataset;

// What one counterparty (单位名称) stands at: income total, received and still receivable, expense total, paid
// and still payable, summed exactly as the footer sums them.
struct UnitBalance {
    QString unit; // as first written in the ledger; empty for lines without a unit
    int lines = 0;
    std::array<FixedSum, 6> sums; // in the order of LedgerLines::Amount

    const FixedSum &sum(int amount) const { return sums[static_cast<size_t>(amount)]; }
    // The larger of what is still to be received and what is still to be paid, in ten-thousandths.
    FixedSum::Exact outstanding() const;
};

// Dates from and to, both included; an unset end leaves that side open.
struct DayRange {
    std::optional<QDate> from;
    std::optional<QDate> to;
    bool isOpen() const { return !from && !to; }
};

// The balances of every unit over the lines the dataset read, largest outstanding amount first. Units are told
// apart as the ledger's unit filter tells them, so "abc" and "ABC" are one unit. Lines without a date count only
// when the range is open.
std::vector<UnitBalance> unitBalances(const Dataset &ledger, const DayRange &range = {});

// The key two spellings of one unit share: ASCII letters in lower case, as the filter's LIKE compares them.
QString unitKey(const QString &unit);

} // namespace vadev
