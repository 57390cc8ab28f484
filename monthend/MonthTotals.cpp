/*
 * Sums a ledger's lines into the twelve months of one year and into the balance carried in from
 * lines dated before it, and turns ten-thousandths amounts into text or numbers for display.
 * yearTotals reads each line once through LedgerLines and fills a YearTotals, whose methods then
 * derive running balances and the year's total from the stored months alone.
 */
#include "monthend/MonthTotals.h"

#include "monthend/LedgerLines.h"

#include <QDate>

namespace vadev {

// Starts from the carried balance and adds each month's balance through the given month. A month
// past 11 stops at 11 and a negative month returns the carried balance alone. Example: carried
// 5000, month 0 balance 200, month 1 balance -50 gives runningBalance(1) = 5150.
FixedSum::Exact YearTotals::runningBalance(int month) const
{
    FixedSum::Exact balance = carried;
    for (int m = 0; m <= month && m < 12; ++m)
        balance += months[static_cast<size_t>(m)].balance();
    return balance;
}

MonthTotal YearTotals::total() const
{
    MonthTotal sum;
    for (const MonthTotal &month : months) {
        // Adds each month's raw ten-thousandths, so the year total is the exact sum of the month
        // sums.
        sum.income.addExact(month.income.tenThousandths());
        sum.expense.addExact(month.expense.tenThousandths());
        sum.received.addExact(month.received.tenThousandths());
        sum.paid.addExact(month.paid.tenThousandths());
    }
    return sum;
}

YearTotals yearTotals(const Dataset &ledger, int year)
{
    const LedgerLines lines(ledger);
    YearTotals totals;
    totals.year = year;
    // The year is the half-open day range [first, end): January 1 of the year counts and January 1
    // of the next year does not.
    const qint32 first = qint32(QDate(year, 1, 1).toJulianDay());
    const qint32 end = qint32(QDate(year + 1, 1, 1).toJulianDay());
    FixedSum earlierIncome;
    FixedSum earlierExpense;
    for (int line = 0; line < lines.count(); ++line) {
        const qint32 day = lines.day(line);
        if (day == LedgerLines::noDay) {
            ++totals.undated;
            continue;
        }
        // Earlier lines feed only income and expense into the carried balance; their received and
        // paid amounts are not carried.
        if (day < first) {
            earlierIncome.add(lines.amount(line, LedgerLines::income));
            earlierExpense.add(lines.amount(line, LedgerLines::expense));
            continue;
        }
        if (day >= end)
            continue;
        // QDate months run 1..12, the array 0..11.
        MonthTotal &month = totals.months[static_cast<size_t>(QDate::fromJulianDay(day).month() - 1)];
        month.income.add(lines.amount(line, LedgerLines::income));
        month.expense.add(lines.amount(line, LedgerLines::expense));
        month.received.add(lines.amount(line, LedgerLines::received));
        month.paid.add(lines.amount(line, LedgerLines::paid));
    }
    totals.carried = earlierIncome.tenThousandths() - earlierExpense.tenThousandths();
    return totals;
}

QString moneyText(FixedSum::Exact tenThousandths)
{
    FixedSum sum;
    sum.addExact(tenThousandths);
    return sum.text();
}

// For example, 12345 ten-thousandths gives 1.2345, with a double's precision.
double moneyValue(FixedSum::Exact tenThousandths)
{
    return static_cast<double>(tenThousandths) / 10000.0;
}

} // namespace vadev
