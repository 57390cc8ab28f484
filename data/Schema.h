#pragma once

#include <QString>

namespace vadev {

class Connection;

inline constexpr const char *administratorName = "超级管理员";
inline constexpr const char *defaultPassword = "602";

// The tables of data.mdb and the delivered file made from them.
void createSchema(Connection &connection);
// A new data.mdb at path (it must not exist yet) with the administrator's account.
void createDatabase(const QString &path, const QByteArray &key);
// Adds count plausible ledger lines for trials and benchmarks, dated up to lastDay.
void addDemoLines(Connection &connection, int count, unsigned seed = 20100916);
// True when the file opens with the key and holds the program's three tables.
bool isProgramDatabase(const QString &path, const QByteArray &key, QString *reason = nullptr);

} // namespace vadev
