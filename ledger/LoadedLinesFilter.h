#pragma once

#include "data/LedgerQuery.h"

#include <optional>
#include <vector>

namespace vadev {

class Dataset;
class LedgerStore;

// A ledger query answered from the lines already read, when the view holds every line of the ledger as the store
// loaded them and the store has not been written since: the stored rows the store would give, in the query's
// order (date, then key), by the store's own text rule (TextMatch.h). Nothing when the lines in memory cannot
// tell (then the store answers).
std::optional<std::vector<int>> queryInMemory(const Dataset &view, const LedgerStore &store, const LedgerQuery &query);

} // namespace vadev
