#pragma once

#include <QDate>
#include <QString>
#include <QVariantList>

namespace vadev {

// A statement with its bound values: no user text is ever part of the SQL text.
struct SqlStatement {
    QString sql;
    QVariantList params;
};

// The quick-query filters as the bottom panel holds them.
struct QuickFilter {
    QString summary;
    QString unit;
    bool wholeUnit = false; // the unit is the whole name (letter case aside), not a part of it
    bool income = false;
    bool expense = false;
    bool byDate = false;
    QDate from;
    QDate to;
};

// Every line, oldest first.
SqlStatement allLinesStatement();
// Exactly the lines of the month that holds the given day: from its first day up to, not including,
// the first day of the next month.
SqlStatement monthStatement(const QDate &today);
// The quick query: the flagged lines narrowed by each filter that is set, in the engine's order.
SqlStatement quickQueryStatement(const QuickFilter &filter);
// A LIKE pattern (with ESCAPE '\') that finds the text anywhere, every character taken literally.
QString containsPattern(const QString &text);

} // namespace vadev
