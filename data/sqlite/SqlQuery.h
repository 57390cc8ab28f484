#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

namespace vadev {

class SqlDataset;

// Close the query, replace its statement, then open it (first row current) or execute it.
// Every user text travels in params, bound to the statement's "?" marks.
void OpenQuery(SqlDataset &query, const QString &sql, const QVariantList &params = {});
void ExecQuery(SqlDataset &query, const QString &sql, const QVariantList &params = {});

// The distinct values of one column in ascending order. Column and table are the program's own names.
void OpenGroupedQuery(SqlDataset &query, const QString &column, const QString &table);
// Those values as texts (a missing value as an empty one); the query is left on its last row.
QStringList columnValues(SqlDataset &query, const QString &column, const QString &table);

} // namespace vadev
