#include "data/Tdmfm.h"

#include "data/DbError.h"
#include "data/Schema.h"

#include <QDir>

namespace vadev {

namespace {
Tdmfm *current = nullptr;

// A ledger made before the list indexes gets them; a file that cannot take them now (read-only, another
// copy writing) is only slower, so that is no reason to stop.
void addMissingIndexes(Connection &connection)
{
    try {
        addListIndexes(connection);
    } catch (const DbError &) {
    }
}
} // namespace

Tdmfm::Tdmfm(QString databasePath, QObject *parent)
    : QObject(parent), m_path(std::move(databasePath)),
      m_query(m_connection, QStringLiteral("ADOQuery1"), this),
      m_ledger(m_connection, QStringLiteral("ADOQuery15"), this),
      m_table(m_connection, QStringLiteral("ADOTable5"), QStringLiteral("data"), QStringLiteral("id"), this)
{
    setObjectName(QStringLiteral("dmfm"));
    m_query.setSql(QStringLiteral("select * from data"));
    m_ledger.setSql(QStringLiteral("select * from data"));
    m_ledger.setUpdateTable(QStringLiteral("data"), QStringLiteral("id"));
    m_connection.open(m_path, databaseKey());
    addMissingIndexes(m_connection);
    current = this;
}

Tdmfm::~Tdmfm()
{
    if (current == this)
        current = nullptr;
}

Tdmfm *Tdmfm::instance()
{
    return current;
}

void Tdmfm::disconnect()
{
    m_query.close();
    m_ledger.close();
    m_table.close();
    m_connection.close();
    Q_EMIT connectionChanged(false);
}

void Tdmfm::reconnect()
{
    if (!m_connection.isOpen()) {
        m_connection.open(m_path, databaseKey());
        addMissingIndexes(m_connection);
    }
    Q_EMIT connectionChanged(true);
}

} // namespace vadev
