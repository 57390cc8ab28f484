#pragma once

#include <QDate>
#include <QString>

#include <optional>

namespace vadev {

// Which lines of the ledger a view shows and in what order, as the layers above the store ask for them. Every
// engine answers it the same way: texts match by containsFoldingAscii (TextMatch.h), dates are inclusive at both
// ends and compare as the days they are, and the order is written out, never left to an engine's plan.
struct LedgerQuery {
    // The category's text must hold the word of each kind asked for (both: a line that holds both words).
    enum Category : unsigned { AnyCategory = 0, Income = 1, Expense = 2 };
    // Date, then the line's key: the order the lines were written in within one day.
    enum class Order { DateThenKey };

    bool flaggedOnly = false; // only lines marked as shown in the quick query
    QString summaryContains;  // empty: any summary
    QString unitContains;     // empty: any unit
    bool unitWhole = false;   // unitContains is the whole unit name (ASCII letter case aside), not a part of it
    unsigned category = AnyCategory;
    std::optional<QDate> from; // inclusive
    std::optional<QDate> to;   // inclusive
    Order order = Order::DateThenKey;

    bool operator==(const LedgerQuery &) const = default;

    // Every line.
    static LedgerQuery allLines() { return {}; }
    // Exactly the lines of the month that holds the given day.
    static LedgerQuery month(const QDate &day);
};

// The word a category filter looks for in the line's category.
QString categoryWord(LedgerQuery::Category category);

} // namespace vadev
