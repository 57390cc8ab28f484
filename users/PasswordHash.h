#pragma once

#include <QString>

namespace vadev {

// Passwords are kept as Argon2id strings of the password folded to lower case, so letter case
// still does not matter and no password is stored in the clear.
QString hashPassword(const QString &password);
bool verifyPassword(const QString &password, const QString &stored);

} // namespace vadev
