#pragma once

#include "ledger/LedgerStatements.h"

#include <optional>
#include <vector>

namespace vadev {

class Dataset;

// The quick query answered from the lines already read, when the ledger view holds every line of data as
// read straight through the file and the file has not been written since: the stored rows the statement
// would give, in its order (by date when the date filter is set, as the engine walks the date index; else
// as the lines lie in the file). Nothing when the lines in memory cannot tell (then the statement runs).
std::optional<std::vector<int>> quickQueryInMemory(const Dataset &view, const QuickFilter &filter);

} // namespace vadev
