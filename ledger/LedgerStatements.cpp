/*
 * Builds the SQL text and bound values for three ledger reads: every line, one calendar month, and
 * the quick query. Dates are bound as yyyy-mm-dd text, and each contains-filter goes through
 * containsPattern so typed text never acts as a wildcard.
 */
#include "ledger/LedgerStatements.h"

#include "platform/Text.h"

namespace vadev {

SqlStatement allLinesStatement()
{
    return {QStringLiteral("select * from data order by day1"), {}};
}

// For a day in December, first is the first of December and the upper bound is the first of
// January of the next year, because addMonths carries the year over.
SqlStatement monthStatement(const QDate &today)
{
    // day1 holds yyyy-mm-dd, so a half-open text range is exactly one month, whatever the digits of
    // the month and the year.
    const QDate first(today.year(), today.month(), 1);
    return {QStringLiteral("select * from data where day1>=? and day1<? order by day1"),
            {dateText(first), dateText(first.addMonths(1))}};
}

// Each backslash, percent or underscore gets a backslash before it, so it matches itself under
// ESCAPE '\'. For example, 50%_off becomes %50\%\_off%.
QString containsPattern(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size() + 2);
    escaped += QLatin1Char('%');
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    escaped += QLatin1Char('%');
    return escaped;
}

SqlStatement quickQueryStatement(const QuickFilter &filter)
{
    // The o='1' condition always applies. Every filter that is set appends one more AND clause and
    // its value in the same order, so the placeholders and the params stay paired.
    SqlStatement statement{QStringLiteral("select * from data where o='1' "), {}};
    const auto contains = [&](const char *column, const QString &text) {
        statement.sql += QStringLiteral(" and %1 like ? escape '\\'").arg(QLatin1String(column));
        statement.params << containsPattern(text);
    };
    if (!filter.summary.isEmpty())
        contains("b", filter.summary);
    // A whole unit is compared with = rather than LIKE, so no pattern escaping is needed for it.
    if (!filter.unit.isEmpty() && filter.wholeUnit) {
        // NOCASE folds ASCII letters only, as LIKE does.
        statement.sql += QStringLiteral(" and c=? collate nocase");
        statement.params << filter.unit;
    } else if (!filter.unit.isEmpty()) {
        contains("c", filter.unit);
    }
    if (filter.income)
        contains("a", QStringLiteral("收入"));
    if (filter.expense)
        contains("a", QStringLiteral("支出"));
    if (filter.byDate) {
        statement.sql += QStringLiteral(" and day1>=? and day1<=?");
        statement.params << dateText(filter.from) << dateText(filter.to);
    }
    return statement;
}

} // namespace vadev
