#pragma once

#include "data/KeptTotals.h"
#include "data/LedgerQuery.h"
#include "data/ReadRow.h"

#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <vector>

namespace vadev {

class Dataset;

// The ledger's lines wherever they are kept. Every engine keeps this contract, and the layers above data/ know
// nothing else of it: no statement, no engine name, no engine's result code.
//
// A line is a map of field name to value: "a" category, "day1" date as yyyy-mm-dd, "b" summary, "c" unit,
// "1" to "6" the amounts (income total, received, receivable, expense total, paid, payable), "o" the quick-query
// mark ("1": shown), and the key "id", which the store gives a new line and which never changes.
//
// Errors are DbError with a kind (DbError.h); a write refused because the line changed since it was read is
// RowChangedError, and nothing is written then.
class LedgerStore : public RowWriter {
public:
    // Replaces what the view holds with the lines the query finds, in the query's order. The view remembers the
    // query and the change stamp taken before the lines were read; a failed load leaves it closed. Edits and
    // deletes of the view's rows come back to this store.
    virtual void load(Dataset &view, const LedgerQuery &query) = 0;
    // The newest lines the query finds, `lines` of them or one more, in the query's order: what a large ledger
    // shows first. When there are more, the view says so (Dataset::newestOnly). An engine without a quick way to find
    // them may load every line.
    virtual void loadNewest(Dataset &view, const LedgerQuery &query, int /*lines*/) { load(view, query); }
    // A read of every line the query finds that may run on another thread, into a dataset nothing else touches
    // meanwhile, through a read-only connection of its own; the dataset is left as load() leaves a view, with this
    // store's change stamp taken now. Empty where the engine cannot read apart.
    virtual std::function<void(Dataset &into)> readerApart(const LedgerQuery & /*query*/) { return {}; }
    // Stores a new line from the given fields; returns its key.
    virtual qint64 append(const QVariantMap &values) = 0;
    // Stores every line in one transaction: all of them, or, when one of them fails, none. Every line names
    // the same fields (those of the first).
    virtual void appendAll(const std::vector<QVariantMap> &lines) = 0;
    // Every distinct summary and unit, ascending as the store compares them (letter case ignored); a line
    // without one adds an empty text.
    virtual QStringList summaries() = 0;
    virtual QStringList units() = 0;
    // The whole ledger's kept totals now; nothing where the engine keeps none or they cannot be exact (a value
    // that is no plain amount, or sums beyond what the engine holds exactly): the lines must be summed then.
    virtual std::optional<KeptTotals> keptTotals() { return std::nullopt; }
    // Differs from an earlier answer whenever the ledger was written since, by this or another connection.
    virtual quint64 changeStamp() const = 0;
};

} // namespace vadev
