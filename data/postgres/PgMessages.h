#pragma once

#include "data/DbError.h"

#include <QString>

namespace vadev {

// The error for a server's SQLSTATE (empty: no reply at all, the connection broke): a Chinese sentence that says
// what happened and what to do, the server's own text in brackets for support.
DbError serverError(const QString &sqlstate, const QString &serverText);

} // namespace vadev
