#pragma once

#include "data/Dataset.h"

namespace vadev {

// The lines a desk shows from a server ledger, following another desk's new or deleted line in place where that
// gives exactly what a reload would: the current line stays current. Where it cannot (a narrowed or re-sorted
// view, a line that belongs before the last one shown), it changes nothing and says so.
class ServerView final : public Dataset {
    Q_OBJECT
public:
    using Dataset::Dataset;
    // Adds a line (as serverLine gives it) where the whole ledger in date order is shown and the line's date is
    // not before the last line's. False: nothing changed.
    bool appendLine(const QVariantMap &line);
    // Takes the line with that key out of the view. False when the view does not show it.
    bool removeLine(const QVariant &key);
};

} // namespace vadev
