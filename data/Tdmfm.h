#pragma once

#include "data/Connection.h"
#include "data/Dataset.h"

#include <QObject>

namespace vadev {

// The data module: the one connection to data.mdb in the working directory and the datasets
// every window uses. Made after the main window; the connection opens while it is made.
class Tdmfm final : public QObject {
    Q_OBJECT
public:
    // Throws DbError when the file cannot be opened (missing, locked, corrupt, wrong key).
    explicit Tdmfm(QString databasePath = defaultDatabasePath(), QObject *parent = nullptr);
    // data.mdb in the working directory.
    static QString defaultDatabasePath() { return QStringLiteral("data.mdb"); }
    ~Tdmfm() override;

    static Tdmfm *instance(); // the data module of this run, or nullptr

    Connection &ADOConnection1() { return m_connection; }
    Dataset &ADOQuery1() { return m_query; }   // general-purpose query
    Dataset &ADOQuery15() { return m_ledger; } // ledger view
    Table &ADOTable5() { return m_table; }     // ledger table (appends)

    const QString &databasePath() const { return m_path; }
    bool connected() const { return m_connection.isOpen(); }
    // Closes every dataset and the connection (the backup window copies the file meanwhile).
    void disconnect();
    void reconnect();

Q_SIGNALS:
    void connectionChanged(bool connected);

private:
    QString m_path;
    Connection m_connection;
    Dataset m_query;
    Dataset m_ledger;
    Table m_table;
};

} // namespace vadev
