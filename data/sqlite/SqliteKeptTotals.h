#pragma once

#include "data/KeptTotals.h"

#include <optional>

namespace vadev {

class Connection;

// The table ledger_totals (one row) and the triggers on data that keep it, made in the current transaction and
// filled from the lines there are.
void createKeptTotals(Connection &connection);
// A ledger made before kept totals gets them once, under the write lock so that no line lands between the fill
// and the triggers. Nothing when it has them.
void addMissingKeptTotals(Connection &connection);
// Made again from the lines, whatever the file held (a restored file may hold none, or totals of other lines),
// in one transaction under the write lock.
void rebuildKeptTotals(Connection &connection);
bool isKeptTotalsObject(const QString &name);
// What the table holds, when it is there and exact.
std::optional<KeptTotals> readKeptTotals(const Connection &connection);

} // namespace vadev
