#pragma once

#include <QString>

namespace vadev {

class Connection;

// Why a ledger whose schema, pages and password hashes are ours would still lock the shop out once it is the
// ledger, or an empty text: the administrator missing or there twice (or the unique index on names missing),
// an id counter near the engine's limit (sign-ins or new lines would then fail), an amount that is no number or
// beyond the largest an entry takes, a date that is no yyyy-mm-dd date. Reads only.
QString lockoutProblem(const Connection &connection);

} // namespace vadev
