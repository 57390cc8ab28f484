#pragma once

// The statements a plain program would run for the ledger's queries: what the benchmarks set the program's
// figures beside. The program itself asks its store with typed queries.
#include "ledger/QuickFilter.h"
#include "platform/Text.h"

#include <QString>
#include <QVariantList>

namespace vadev::bench {

struct SqlStatement {
    QString sql;
    QVariantList params;
};

inline SqlStatement allLinesStatement()
{
    return {QStringLiteral("select * from data order by day1"), {}};
}

// A LIKE pattern (with ESCAPE '\') that finds the text anywhere, every character taken literally.
inline QString containsPattern(const QString &text)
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

inline SqlStatement quickQueryStatement(const QuickFilter &filter)
{
    SqlStatement statement{QStringLiteral("select * from data where o='1' "), {}};
    const auto contains = [&](const char *column, const QString &text) {
        statement.sql += QStringLiteral(" and %1 like ? escape '\\'").arg(QLatin1String(column));
        statement.params << containsPattern(text);
    };
    if (!filter.summary.isEmpty())
        contains("b", filter.summary);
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

} // namespace vadev::bench
