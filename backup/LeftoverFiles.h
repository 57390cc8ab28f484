#pragma once

#include <QDateTime>
#include <QStringList>

namespace vadev {

// Removes what a killed backup, restore or key move left beside the ledger and in its 备份 folder: files of the
// program's own temporary naming (the target's name, a dot and eight letters or digits, with their journals)
// last written before notAfter, so a file another copy of the program is writing now is left alone. Returns the
// paths removed; a file that cannot be removed stays for the next start. A restore's private folder (RestoreCopy.h)
// goes whole once nothing in it is newer than notAfter.
QStringList removeLeftoverTemporaries(const QString &ledger, const QDateTime &notAfter);

} // namespace vadev
