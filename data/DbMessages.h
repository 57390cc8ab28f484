#pragma once

#include "data/DbError.h"

#include <QString>

namespace vadev {

// What a user is told when the database engine fails: a Chinese sentence that says what happened and
// what to do, then the engine's own text in brackets for support; path names the ledger file where that helps.
QString explainDbError(DbErrorKind kind, const QString &engineText, const QString &path = {});

// The file opened with the key but does not hold the program's tables.
QString notALedgerText(const QString &path, const QString &engineText);

} // namespace vadev
