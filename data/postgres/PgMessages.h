#pragma once

#include "data/DbError.h"

#include <QString>

namespace vadev {

// The error for a server's SQLSTATE (empty: no reply at all, the connection broke): a Chinese sentence that says
// what happened and what to do, the server's own text in brackets for support.
// Why a connection could not be made, from libpq's own words (it names no SQLSTATE then), as a Chinese sentence
// that says what to do; the words follow in brackets.
DbError connectionError(const QString &libpqText);

DbError serverError(const QString &sqlstate, const QString &serverText);

} // namespace vadev
