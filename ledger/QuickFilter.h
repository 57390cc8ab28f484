#pragma once

#include "data/LedgerQuery.h"

#include <QDate>
#include <QString>

namespace vadev {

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

// The quick query: the flagged lines narrowed by each filter that is set.
LedgerQuery quickQuery(const QuickFilter &filter);

} // namespace vadev
