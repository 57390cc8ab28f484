#pragma once

#include "data/KeptTotals.h"

#include <optional>

namespace vadev {

class PgConnection;

// The server's kept totals (summed over the rows the desks add to), exact; nothing when they cannot be read.
std::optional<KeptTotals> readServerKeptTotals(PgConnection &connection);

} // namespace vadev
