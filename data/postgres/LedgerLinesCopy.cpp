/*
 * Moves the ledger's lines between the server's data table and the file's data table, field by
 * field, in one fixed column order. Server to file: the server's COPY text is split per row, and
 * each field is bound to one prepared INSERT that is stepped and reset per line. File to server:
 * each row is written as one COPY text line, and PgConnection buffers it and sends it in large
 * pieces. Both report progress every 8192 lines and once more at the end.
 */
#include "data/postgres/LedgerLinesCopy.h"

#include "data/DbError.h"
#include "data/postgres/PgConnection.h"
#include "data/postgres/PgCopyText.h"
#include "data/sqlite/Connection.h"

#include <sqlcipher/sqlite3.h>

#include <array>
#include <charconv>
#include <cmath>
#include <string>

namespace vadev {

namespace {
// The data table's fields both sides hold, in this order: four texts, the six amounts, the mark, the key.
#define VADEV_COPIED_FIELDS "a, day1, b, c, \"1\", \"2\", \"3\", \"4\", \"5\", \"6\", o, id"
// Field indices follow the column list: 4 to 9 are the quoted amount columns "1" to "6", and 11 is
// id.
constexpr int copiedFields = 12;
constexpr int keyField = 11;
bool isAmount(int field)
{
    return field >= 4 && field <= 9;
}

// How often progress hears of it: often enough for a bar, rarely enough to cost nothing.
constexpr qint64 progressEvery = 8192;

[[noreturn]] void fileFailed(const Connection &file, int code)
{
    throw engineError(code, QString::fromUtf8(sqlite3_errmsg(file.handle())), file.path());
}
} // namespace

qint64 copyServerLinesToFile(PgConnection &server, const Connection &file, const LinesProgress &progress)
{
    // Prepared once (every value missing for now), then bound and run again for each line.
    const Statement insert(
        file, QStringLiteral("INSERT INTO data (" VADEV_COPIED_FIELDS ") VALUES (?,?,?,?,?,?,?,?,?,?,?,?)"),
        QVariantList(copiedFields));
    sqlite3_stmt *statement = insert.handle();
    CopyTextRow row;
    qint64 lines = 0;
    // day1 leaves the server as a 'YYYY-MM-DD' text, so the file receives the date as text.
    server.copyOut("COPY (SELECT a, to_char(day1, 'YYYY-MM-DD'), b, c, \"1\", \"2\", \"3\", \"4\", \"5\", \"6\", o, id "
                   "FROM data) TO STDOUT",
                   [&](std::string_view text) {
                       row.split(text);
                       // A short or long row throws. copyOut then cancels and drains the stream
                       // before the exception leaves it.
                       if (row.fields().size() != static_cast<size_t>(copiedFields))
                           throw DbError(QStringLiteral("服务器送来的记录不完整，没有写入备份。请再试一次。"));
                       for (int f = 0; f < copiedFields; ++f) {
                           const auto &value = row.fields()[static_cast<size_t>(f)];
                           // A field the COPY text marks as null is bound as SQL NULL.
                           if (!value) {
                               sqlite3_bind_null(statement, f + 1);
                           } else if (isAmount(f) || f == keyField) {
                               double number = 0;
                               qint64 key = 0;
                               if (f == keyField) {
                                   // from_chars' result is not checked: a key it cannot read binds
                                   // as 0, and an amount it cannot read binds as 0.0.
                                   std::from_chars(value->data(), value->data() + value->size(), key);
                                   sqlite3_bind_int64(statement, f + 1, key);
                               } else {
                                   std::from_chars(value->data(), value->data() + value->size(), number);
                                   sqlite3_bind_double(statement, f + 1, number);
                               }
                           } else {
                               // Stepped before the row's text goes: the engine need not copy it.
                               sqlite3_bind_text(statement, f + 1, value->data(), static_cast<int>(value->size()),
                                                 SQLITE_STATIC);
                           }
                       }
                       const int code = sqlite3_step(statement);
                       // Reset after every step, even a failing one, so the statement can be bound
                       // again. Every field is bound anew on each line, so nothing from the line
                       // before stays.
                       sqlite3_reset(statement);
                       if (code != SQLITE_DONE)
                           fileFailed(file, code);
                       // Among 20000 lines, progress hears 8192 and 16384 here, and 20000 after
                       // the stream ends.
                       if (++lines % progressEvery == 0 && progress)
                           progress(lines);
                   });
    // Always called once more, so a count of exactly 16384 is reported twice.
    if (progress)
        progress(lines);
    return lines;
}

qint64 copyFileLinesToServer(const Connection &file, PgConnection &server, const LinesProgress &progress)
{
    // Selected in the same order as the COPY column list below, so field f here is column f there.
    const Statement rows(file, QStringLiteral("SELECT " VADEV_COPIED_FIELDS " FROM data"));
    sqlite3_stmt *statement = rows.handle();
    std::string line;
    // 32 characters hold any 64-bit integer and any double written with 17 significant digits.
    std::array<char, 32> number{};
    qint64 lines = 0;
    // The server is in COPY mode from here on, so any failure must end in the catch below.
    server.beginCopy("COPY data (" VADEV_COPIED_FIELDS ") FROM STDIN");
    try {
        while (true) {
            const int code = sqlite3_step(statement);
            if (code == SQLITE_DONE)
                break;
            if (code != SQLITE_ROW)
                fileFailed(file, code);
            line.clear();
            for (int f = 0; f < copiedFields; ++f) {
                if (f > 0)
                    line += '\t';
                // Chosen by each value's own storage class, not by the column's declared type.
                switch (sqlite3_column_type(statement, f)) {
                case SQLITE_NULL:
                    appendCopyNull(line);
                    break;
                case SQLITE_INTEGER: {
                    const auto end = std::to_chars(number.begin(), number.end(), sqlite3_column_int64(statement, f));
                    line.append(number.data(), end.ptr);
                    break;
                }
                case SQLITE_FLOAT: {
                    const double value = sqlite3_column_double(statement, f);
                    // parameterText throws its DbError for a value that is infinite or not a
                    // number, naming the amount. The call is made only to throw, and its text is
                    // not used.
                    if (!std::isfinite(value)) {
                        bool isNull = false;
                        parameterText(value, &isNull); // says which amount is no number
                    }
                    // As many digits as tell the double apart: the server rounds it to the ten-thousandth.
                    const auto end = std::to_chars(number.begin(), number.end(), value, std::chars_format::general, 17);
                    line.append(number.data(), end.ptr);
                    break;
                }
                // Texts, and any other storage class, go as their bytes, escaped for COPY.
                default: {
                    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, f));
                    appendCopyField(line,
                                    std::string_view(text, static_cast<size_t>(sqlite3_column_bytes(statement, f))));
                }
                }
            }
            line += '\n';
            // copyRows only appends to a buffer until it reaches 1 MiB, so most lines cost no
            // network call.
            server.copyRows(line);
            if (++lines % progressEvery == 0 && progress)
                progress(lines);
        }
    } catch (...) {
        server.close(); // a stream cut off halfway: the server rolls the whole restore back
        throw;
    }
    // Flushes what is left in the buffer and waits for the server's verdict on the whole COPY.
    server.endCopy();
    if (progress)
        progress(lines);
    return lines;
}

} // namespace vadev
