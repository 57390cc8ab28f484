#pragma once

#include "data/LedgerFile.h"

#include <QString>

namespace vadev {

class Connection;

// The tables of data.mdb and the delivered file made from them.
void createSchema(Connection &connection);
// A new data.mdb at path (it must not exist yet) with the administrator's account.
void createDatabase(const QString &path, const QByteArray &key);
// Adds count ledger lines as a shop writes them, for trials and benchmarks: thousands of distinct summaries,
// hundreds of counterparties, amounts with cents, both categories, dates over years.
void addDemoLines(Connection &connection, int count, unsigned seed = 20100916);
// The indexes behind the unit and summary lists; a ledger made before them gets them when it is opened.
void addListIndexes(Connection &connection);

} // namespace vadev
