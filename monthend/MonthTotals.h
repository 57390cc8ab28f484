#pragma once

#include "ledger/FooterSums.h"

#include <array>

namespace vadev {

class Dataset;

// One month's figures, summed exactly as the footer sums them.
struct MonthTotal {
    FixedSum income;
    FixedSum expense;
    FixedSum received;
    FixedSum paid;
    FixedSum::Exact balance() const { return income.tenThousandths() - expense.tenThousandths(); }
};

// The months of one year and the balance carried into it from every earlier line. The running balance at the
// end of a month is the carried balance plus every month's balance up to it.
struct YearTotals {
    int year = 0;
    FixedSum::Exact carried = 0; // income minus expense of every line dated before the year
    std::array<MonthTotal, 12> months;
    int undated = 0; // lines left out because they hold no valid date

    FixedSum::Exact runningBalance(int month) const; // month 0..11, at its end
    MonthTotal total() const;                        // the whole year
};

YearTotals yearTotals(const Dataset &ledger, int year);

// Ten-thousandths as the general number format writes the amount.
QString moneyText(FixedSum::Exact tenThousandths);
double moneyValue(FixedSum::Exact tenThousandths);

} // namespace vadev
