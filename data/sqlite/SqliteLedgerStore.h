/*
 * Declares the ledger store on one connection: loads fill a Dataset and make this store its
 * writer, appends go through the given Table, and checked updates and deletes pass to an
 * SqlRowWriter on the same connection.
 */
#pragma once

#include "data/LedgerStore.h"
#include "data/sqlite/RowMatch.h"

namespace vadev {

class Connection;
class Table;

// The ledger in the SQLCipher file: the table data, its key id.
class SqliteLedgerStore final : public LedgerStore {
public:
    // appendTable: the open table new lines are appended through.
    SqliteLedgerStore(Connection &connection, Table &appendTable);

    void load(Dataset &view, const LedgerQuery &query) override;
    // Reads one line more than asked, newest first by day and key, to tell whether there are more.
    void loadNewest(Dataset &view, const LedgerQuery &query, int lines) override;
    // Empty when the connection is closed, unnamed or in memory; otherwise the reader opens its
    // own read-only connection to the same file and key.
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

private:
    QStringList distinctTexts(const char *column);

    Connection &m_connection;
    Table &m_appendTable;
    SqlRowWriter m_rows;
};

} // namespace vadev
