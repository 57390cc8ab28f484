#pragma once

#include <QtGlobal>

#include <functional>

namespace vadev {

class Connection;
class PgConnection;

// The ledger's lines between a server and a ledger file, streamed both ways (COPY on the server, one prepared
// statement on the file) without a value becoming a QVariant or a QString: what a backup of a server's ledger and
// a restore onto it spend their time on at a million lines. progress(lines) hears every so many lines how many
// are across.
using LinesProgress = std::function<void(qint64 lines)>;

// Every line of the server's data table, as the transaction at hand sees it, into the file's empty data table;
// returns how many.
qint64 copyServerLinesToFile(PgConnection &server, const Connection &file, const LinesProgress &progress);
// Every line of the file's data table into the server's emptied data table inside a COPY, ids as they are; returns
// how many. Throws DbError for an amount that is no finite number.
qint64 copyFileLinesToServer(const Connection &file, PgConnection &server, const LinesProgress &progress);

} // namespace vadev
