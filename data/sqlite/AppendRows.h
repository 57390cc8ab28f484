#pragma once

#include <QString>
#include <QVariantMap>

#include <vector>

namespace vadev {

class Connection;

// Appends the rows to the table in one transaction: every row is stored, or, when one of them fails, none is.
// Every row names the same columns (those of the first); values travel as bound parameters.
void appendRowsAtomically(Connection &connection, const QString &table, const std::vector<QVariantMap> &rows);

} // namespace vadev
