#pragma once

#include <QString>

namespace vadev {

// Passwords are kept as Argon2id strings of the password folded to lower case, so letter case
// still does not matter and no password is stored in the clear.
QString hashPassword(const QString &password);
// False for a stored text that is not a hash of ours (see below) without any work spent on it.
bool verifyPassword(const QString &password, const QString &stored);
// True when stored is an Argon2id string as hashPassword writes one, with a cost (time and memory) no
// higher than ours: a planted hash of huge cost would otherwise hold every sign-in for minutes.
bool isOwnPasswordHash(const QString &stored);
// True for a hash of ours made with a lower cost than hashPassword uses now (a ledger from an older version or a
// restored one): the next sign-in that proves the password replaces it.
bool isWeakerPasswordHash(const QString &stored);

} // namespace vadev
