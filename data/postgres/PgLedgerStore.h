#pragma once

#include "data/LedgerStore.h"

#include <QUuid>

#include <functional>

namespace vadev {

class PgConnection;

// The ledger on a server: the table data, its key id. A line's version (read with its values) stands for every
// value a write compares, so a write is refused exactly when another desk wrote the line since it was read; the
// write's own reload takes the new version, so the desk's own next edit passes.
class PgLedgerStore final : public LedgerStore {
public:
    explicit PgLedgerStore(PgConnection &connection) : m_connection(connection) {}

    void load(Dataset &view, const LedgerQuery &query) override;
    void loadNewest(Dataset &view, const LedgerQuery &query, int lines) override;
    std::function<void(Dataset &into)> readerApart(const LedgerQuery &query) override;
    qint64 append(const QVariantMap &values) override;
    void appendAll(const std::vector<QVariantMap> &lines) override;
    QStringList summaries() override;
    QStringList units() override;
    std::optional<KeptTotals> keptTotals() override;
    quint64 changeStamp() const override;

    void updateIfUnchanged(const ReadRow &read, const QVariantMap &values) override;
    void deleteIfUnchanged(const ReadRow &read) override;
    QVariantMap storedRow(const ReadRow &read) override;
    QStringList fieldsOf(const QString &table) override;

    // Stores a new line under the key the desk made for it: sent again with the same key (its first reply was
    // lost), it finds the line stored the first time instead of making a second one. Returns the line's id.
    qint64 appendOnce(const QVariantMap &values, const QUuid &entryKey);
    // How a lost connection is made again before a line is sent a second time (by default: open and listen).
    void onReconnect(std::function<void()> reconnect) { m_reconnect = std::move(reconnect); }
    // Another connection wrote the ledger (its notice arrived), or the connection was made again.
    void noteChange() { ++m_stamp; }

private:
    QStringList distinctTexts(const char *sql);
    qint64 insert(const QVariantMap &values, const QUuid &entryKey);

    PgConnection &m_connection;
    quint64 m_stamp = 1;
    std::function<void()> m_reconnect;
};

// The stored line of that id as the program's values (amounts as numbers, the date as yyyy-mm-dd), with its
// version; empty when there is none.
QVariantMap serverLine(PgConnection &connection, qint64 id);

} // namespace vadev
