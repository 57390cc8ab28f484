#pragma once

#include "data/LedgerQuery.h"

#include <QStringList>

#include <optional>
#include <vector>

namespace vadev {

class Dataset;
class LedgerStore;

// Whether the view holds every line of the ledger as the store loaded them (not only the newest), and the store
// has not been written since.
bool holdsEveryLine(const Dataset &view, const LedgerStore &store);

// A ledger query answered from the lines already read, when the view holds every line of the ledger as the store
// loaded them and the store has not been written since: the stored rows the store would give, in the query's
// order (date, then key), by the store's own text rule (TextMatch.h). Nothing when the lines in memory cannot
// tell (then the store answers).
std::optional<std::vector<int>> queryInMemory(const Dataset &view, const LedgerStore &store, const LedgerQuery &query);

// The distinct texts of one text field, as the store's summaries() and units() give them (ASCII letter case aside,
// in that order, the spelling of the last line written, a line without one adding an empty text), from the lines in
// memory on the same terms as queryInMemory. Nothing when the lines in memory cannot tell.
std::optional<QStringList> distinctTextsInMemory(const Dataset &view, const LedgerStore &store, const char *field);

} // namespace vadev
