#pragma once

// The same work as the program's, done with the SQLCipher C API into plain vectors: what each benchmark
// compares the program with, measured in the same run.
#include "data/sqlite/Connection.h"
#include "support/BareStatements.h"

#include <sqlcipher/sqlite3.h>

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace vadev::bench {

// One ledger line as a plain program would hold it.
struct BareRow {
    std::string a, day1, b, c, o;
    double amounts[6] = {};
    long long id = 0;
};

class Bare {
public:
    explicit Bare(const QString &path)
    {
        const QByteArray file = path.toUtf8();
        const QByteArray key = databaseKey();
        if (sqlite3_open_v2(file.constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
                SQLITE_OK ||
            sqlite3_key(m_db, key.constData(), static_cast<int>(key.size())) != SQLITE_OK)
            fail();
        for (const char *pragma : {"PRAGMA cipher_page_size=4096", "PRAGMA cache_size=-65536",
                                   "PRAGMA temp_store=MEMORY", "SELECT count(*) FROM sqlite_master"})
            if (sqlite3_exec(m_db, pragma, nullptr, nullptr, nullptr) != SQLITE_OK)
                fail();
    }
    ~Bare() { sqlite3_close(m_db); }
    Bare(const Bare &) = delete;
    Bare &operator=(const Bare &) = delete;

    std::vector<std::string> column(const char *sql)
    {
        std::vector<std::string> values;
        sqlite3_stmt *s = prepare(sql);
        while (sqlite3_step(s) == SQLITE_ROW)
            values.push_back(text(s, 0));
        sqlite3_finalize(s);
        return values;
    }

    std::vector<BareRow> rows(const SqlStatement &statement)
    {
        std::vector<BareRow> result;
        sqlite3_stmt *s = prepare(statement.sql.toUtf8().constData());
        for (int i = 0; i < statement.params.size(); ++i) {
            const QByteArray value = statement.params.at(i).toString().toUtf8();
            sqlite3_bind_text(s, i + 1, value.constData(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
        }
        while (sqlite3_step(s) == SQLITE_ROW) {
            BareRow row;
            row.a = text(s, 0);
            row.day1 = text(s, 1);
            row.b = text(s, 2);
            row.c = text(s, 3);
            for (int i = 0; i < 6; ++i)
                row.amounts[i] = sqlite3_column_double(s, 4 + i);
            row.o = text(s, 10);
            row.id = sqlite3_column_int64(s, 11);
            result.push_back(std::move(row));
        }
        sqlite3_finalize(s);
        return result;
    }

private:
    static std::string text(sqlite3_stmt *s, int column)
    {
        const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(s, column));
        return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(s, column))) : std::string();
    }
    sqlite3_stmt *prepare(const char *sql)
    {
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &s, nullptr) != SQLITE_OK)
            fail();
        return s;
    }
    [[noreturn]] void fail()
    {
        std::fprintf(stderr, "bare: %s\n", m_db ? sqlite3_errmsg(m_db) : "cannot open");
        std::exit(1);
    }
    sqlite3 *m_db = nullptr;
};

// The least a program must do to put a file of these bytes in place as durably as the export does: written
// beside it, synced, renamed over it and the folder synced.
inline void syncedWrite(const QString &path, const QByteArray &bytes)
{
    const QByteArray target = QFile::encodeName(path);
    const QByteArray temporary = target + ".part";
    const int out = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0)
        return;
    constexpr qsizetype chunk = 64 * 1024;
    bool written = true;
    for (qsizetype at = 0; at < bytes.size() && written; at += chunk) {
        const auto size = static_cast<size_t>(std::min(chunk, bytes.size() - at));
        written = ::write(out, bytes.constData() + at, size) == static_cast<ssize_t>(size);
    }
    written = ::fsync(out) == 0 && written;
    ::close(out);
    if (!written || ::rename(temporary.constData(), target.constData()) != 0)
        return;
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int directory = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0) {
        ::fsync(directory);
        ::close(directory);
    }
}

// Milliseconds of this thread's processor time, or of the wall clock. On a busy machine the processor
// time is what stays comparable between our run and the bare one.
inline bool &useWallClock()
{
    static bool wall = false;
    return wall;
}
inline double nowMs()
{
    timespec t{};
    clock_gettime(useWallClock() ? CLOCK_MONOTONIC : CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

} // namespace vadev::bench
