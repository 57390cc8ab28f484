#include "data/postgres/PgLedgerStore.h"

#include "data/Dataset.h"
#include "data/DbError.h"
#include "data/postgres/PgConnection.h"
#include "data/postgres/PgCopyText.h"
#include "data/postgres/PgKeptTotals.h"

#include <QStringList>

#include <array>
#include <charconv>
#include <iterator>
#include <optional>

namespace vadev {

namespace {
const QString ledgerTable = QStringLiteral("data");
const QString keyColumn = QStringLiteral("id");
const QString versionColumn = QStringLiteral("version");

// The ledger's fields in the order the embedded file gives them, then the version.
#define VADEV_LINE_FIELDS                                                                                              \
    "a, to_char(day1, 'YYYY-MM-DD') AS day1, b, c, \"1\", \"2\", \"3\", \"4\", \"5\", \"6\", o, id, version"
constexpr int amountFields[] = {4, 5, 6, 7, 8, 9};
constexpr int idField = 11;
constexpr int versionField = 12;

FieldType typeOf(int field)
{
    if (field == idField || field == versionField)
        return FieldType::Integer;
    for (int amount : amountFields)
        if (field == amount)
            return FieldType::Float;
    return FieldType::Text;
}

double amount(std::string_view text)
{
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

qint64 integer(std::string_view text)
{
    qint64 value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

QVariant valueOf(const PgResult &result, int row, int field)
{
    if (result.isNull(row, field))
        return {};
    switch (typeOf(field)) {
    case FieldType::Integer:
        return integer(result.bytes(row, field));
    case FieldType::Float:
        return amount(result.bytes(row, field));
    default:
        return result.text(row, field);
    }
}

QString quoted(const QString &identifier)
{
    return QLatin1Char('"') + QString(identifier).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// "id = $1 AND version = $n" for the key (the first parameter) and the version read, which stands for every value
// read: the server bumps it on any change by anybody. A read without a version compares every value it holds.
QString unchangedCondition(const ReadRow &read, QVariantList &params)
{
    QStringList terms{QStringLiteral("id = $1")};
    const auto compare = [&](const QString &field, const QVariant &value) {
        params << value;
        terms << quoted(field) + QStringLiteral(" IS NOT DISTINCT FROM $") + QString::number(params.size());
    };
    if (read.values.contains(versionColumn)) {
        compare(versionColumn, read.values.value(versionColumn));
    } else {
        for (auto it = read.values.constBegin(); it != read.values.constEnd(); ++it)
            compare(it.key(), it.value());
    }
    return terms.join(QStringLiteral(" AND "));
}

// The query's conditions, every value a bound parameter; the texts compare as containsFoldingAscii does.
struct Selection {
    QString where;
    QVariantList params;

    QString next(const QVariant &value)
    {
        params << value;
        return QLatin1Char('$') + QString::number(params.size());
    }
};

Selection selection(const LedgerQuery &query)
{
    Selection s;
    QStringList terms;
    const auto contains = [&](const char *column, const QString &wanted) {
        terms << QStringLiteral("strpos(ascii_fold(%1), ascii_fold(%2::text)) > 0")
                     .arg(QLatin1String(column), s.next(wanted));
    };
    if (query.flaggedOnly)
        terms << QStringLiteral("o = '1'");
    if (!query.summaryContains.isEmpty())
        contains("b", query.summaryContains);
    if (!query.unitContains.isEmpty()) {
        contains("c", query.unitContains);
        if (query.unitWhole)
            terms << QStringLiteral("length(c) = length(%1::text)").arg(s.next(query.unitContains));
    }
    if (query.category & LedgerQuery::Income)
        contains("a", categoryWord(LedgerQuery::Income));
    if (query.category & LedgerQuery::Expense)
        contains("a", categoryWord(LedgerQuery::Expense));
    if (query.from)
        terms << QStringLiteral("day1 >= %1::date").arg(s.next(*query.from));
    if (query.to)
        terms << QStringLiteral("day1 <= %1::date").arg(s.next(*query.to));
    if (!terms.isEmpty())
        s.where = QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND "));
    return s;
}

const char *const lineFieldNames[] = {"a", "day1", "b", "c", "1", "2", "3", "4", "5", "6", "o", "id", "version"};
constexpr int lineFieldCount = static_cast<int>(std::size(lineFieldNames));

// The ledger's fields, as the server writes their values, straight into the view's columns (inside Dataset::fill):
// no value becomes a QVariant or a QString on the way.
class LineColumns {
public:
    explicit LineColumns(Dataset &view) : m_view(view)
    {
        std::vector<Field> fields;
        fields.reserve(lineFieldCount);
        for (int f = 0; f < lineFieldCount; ++f)
            fields.push_back({QString::fromLatin1(lineFieldNames[f]), typeOf(f)});
        view.setFields(std::move(fields));
        for (int f = 0; f < lineFieldCount; ++f)
            m_targets[static_cast<size_t>(f)] = &view.columnForLoad(f);
    }

    void add(int field, std::optional<std::string_view> value)
    {
        Column &column = *m_targets[static_cast<size_t>(field)];
        if (!value) {
            column.appendNull();
            return;
        }
        switch (typeOf(field)) {
        case FieldType::Integer:
            column.appendInteger(integer(*value));
            break;
        case FieldType::Float:
            column.appendFloat(amount(*value));
            break;
        default:
            column.appendText(*value);
            break;
        }
    }
    void endRow() { ++m_rows; }
    void end() { m_view.endLoad(m_rows); }

private:
    Dataset &m_view;
    std::array<Column *, lineFieldCount> m_targets{};
    int m_rows = 0;
};

// The lines a statement of VADEV_LINE_FIELDS finds, row by row as they arrive.
void readLines(PgConnection &connection, Dataset &view, const QByteArray &sql, const QVariantList &params)
{
    LineColumns lines(view);
    connection.forEachRow(sql.constData(), params, [&](const PgResult &result) {
        for (int f = 0; f < lineFieldCount; ++f)
            lines.add(f, result.isNull(0, f) ? std::nullopt : std::optional(result.bytes(0, f)));
        lines.endRow();
    });
    lines.end();
}

// Every line of the ledger as it lies on the server, through COPY: the leanest stream the server writes.
void copyEveryLine(PgConnection &connection, Dataset &view)
{
    LineColumns lines(view);
    CopyTextRow row;
    connection.copyOut("COPY (SELECT " VADEV_LINE_FIELDS " FROM data) TO STDOUT", [&](std::string_view text) {
        row.split(text);
        if (row.fields().size() != static_cast<size_t>(lineFieldCount))
            throw DbError(QStringLiteral("服务器送来的记录不完整，没有读入。请再试一次，仍然如此请告诉管理员。"));
        for (int f = 0; f < lineFieldCount; ++f)
            lines.add(f, row.fields()[static_cast<size_t>(f)]);
        lines.endRow();
    });
    lines.end();
}

// Every line the query finds into the view, in the query's order (inside Dataset::fill), with the change stamp
// taken before they were read.
void readEveryLine(PgConnection &connection, Dataset &view, const LedgerQuery &query, quint64 stamp)
{
    const Selection s = selection(query);
    if (s.where.isEmpty()) {
        // The whole ledger as it lies on the server, put in key order and then, keeping that among equal days,
        // in date order here: an order the server makes over every line costs it several times more.
        copyEveryLine(connection, view);
        view.orderLoadBy(view.fieldIndex(keyColumn));
        view.orderLoadBy(view.fieldIndex(QStringLiteral("day1")));
    } else {
        readLines(connection, view,
                  (QStringLiteral("SELECT " VADEV_LINE_FIELDS " FROM data") + s.where +
                   QStringLiteral(" ORDER BY data.day1, data.id"))
                      .toUtf8(),
                  s.params);
    }
    view.setLoadedQuery(query, stamp);
}
} // namespace

QVariantMap serverLine(PgConnection &connection, qint64 id)
{
    const PgResult result = connection.exec("SELECT " VADEV_LINE_FIELDS " FROM data WHERE id = $1", {id});
    QVariantMap line;
    if (result.rows() == 1)
        for (int f = 0; f < result.columns(); ++f)
            line.insert(result.columnName(f), valueOf(result, 0, f));
    return line;
}

void PgLedgerStore::load(Dataset &view, const LedgerQuery &query)
{
    view.setUpdateTable(ledgerTable, keyColumn);
    view.setWriter(this);
    view.fill([&] { readEveryLine(m_connection, view, query, changeStamp()); });
}

void PgLedgerStore::loadNewest(Dataset &view, const LedgerQuery &query, int lines)
{
    view.setUpdateTable(ledgerTable, keyColumn);
    view.setWriter(this);
    view.fill([&] {
        const quint64 stamp = changeStamp();
        Selection s = selection(query);
        // The date index walked back from its end finds them at once at any size (the table's own columns named,
        // not the day's text of the same name); one more than asked tells whether there are more.
        const QString limit = s.next(lines + 1);
        readLines(m_connection, view,
                  (QStringLiteral("SELECT * FROM (SELECT " VADEV_LINE_FIELDS " FROM data") + s.where +
                   QStringLiteral(" ORDER BY data.day1 DESC, data.id DESC LIMIT ") + limit +
                   QStringLiteral(") AS newest ORDER BY day1, id"))
                      .toUtf8(),
                  s.params);
        view.setLoadedQuery(query, stamp, view.storedRowCount() > lines);
    });
}

std::function<void(Dataset &into)> PgLedgerStore::readerApart(const LedgerQuery &query)
{
    if (!m_connection.isOpen())
        return {};
    const quint64 stamp = changeStamp();
    return [address = m_connection.address(), query, stamp](Dataset &into) {
        // Opened on the thread that reads: a libpq connection is used by one thread at a time.
        PgConnection connection(address);
        connection.open();
        connection.exec("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY");
        into.setUpdateTable(ledgerTable, keyColumn);
        into.fill([&] { readEveryLine(connection, into, query, stamp); });
    };
}

qint64 PgLedgerStore::insert(const QVariantMap &values, const QUuid &entryKey)
{
    QStringList columns{QStringLiteral("entry_key")};
    QStringList places{QStringLiteral("$1")};
    QVariantList params{entryKey};
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        if (it.key() == keyColumn || it.key() == versionColumn)
            continue;
        columns << quoted(it.key());
        params << it.value();
        places << QLatin1Char('$') + QString::number(params.size());
    }
    const QByteArray sql = QStringLiteral("INSERT INTO data (%1) VALUES (%2) ON CONFLICT (entry_key) DO NOTHING")
                               .arg(columns.join(QLatin1Char(',')), places.join(QLatin1Char(',')))
                               .toUtf8();
    m_connection.exec(sql.constData(), params);
    ++m_stamp;
    // Found whether this statement or an earlier one with the same key stored it.
    const PgResult found = m_connection.exec("SELECT id FROM data WHERE entry_key = $1", {entryKey});
    if (found.rows() != 1)
        throw DbError(QStringLiteral("新记录没有保存到服务器上。请再试一次。"));
    return found.integer(0, 0);
}

qint64 PgLedgerStore::appendOnce(const QVariantMap &values, const QUuid &entryKey)
{
    try {
        return insert(values, entryKey);
    } catch (const DbError &e) {
        if (e.kind() != DbErrorKind::Disconnected)
            throw;
    }
    // The reply was lost: the line may or may not be stored. Sent again on a new connection under the same key,
    // it is stored exactly once.
    if (m_reconnect) {
        m_reconnect();
    } else {
        m_connection.open();
        m_connection.exec("LISTEN ledger");
    }
    ++m_stamp;
    return insert(values, entryKey);
}

qint64 PgLedgerStore::append(const QVariantMap &values)
{
    return appendOnce(values, QUuid::createUuid());
}

void PgLedgerStore::appendAll(const std::vector<QVariantMap> &lines)
{
    m_connection.transaction([&] {
        for (const QVariantMap &line : lines)
            insert(line, QUuid::createUuid());
    });
}

QStringList PgLedgerStore::distinctTexts(const char *sql)
{
    const PgResult result = m_connection.exec(sql);
    QStringList texts;
    for (int i = 0; i < result.rows(); ++i)
        texts << (result.isNull(i, 0) ? QString() : result.text(i, 0));
    return texts;
}

// One entry per spelling that differs only in ASCII letter case, in the folded text's code point order; a line
// without one adds an empty text, first.
QStringList PgLedgerStore::summaries()
{
    return distinctTexts("SELECT min(b) FROM data GROUP BY ascii_fold(b) ORDER BY ascii_fold(b) COLLATE \"C\" "
                         "NULLS FIRST");
}

QStringList PgLedgerStore::units()
{
    return distinctTexts("SELECT min(c) FROM data GROUP BY ascii_fold(c) ORDER BY ascii_fold(c) COLLATE \"C\" "
                         "NULLS FIRST");
}

std::optional<KeptTotals> PgLedgerStore::keptTotals()
{
    return readServerKeptTotals(m_connection);
}

quint64 PgLedgerStore::changeStamp() const
{
    // What other desks committed and the server already sent counts, without a round trip.
    m_connection.readArrived();
    return m_stamp;
}

void PgLedgerStore::updateIfUnchanged(const ReadRow &read, const QVariantMap &values)
{
    QStringList assignments;
    QVariantList params{read.key};
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        params << it.value();
        assignments << quoted(it.key()) + QStringLiteral(" = $") + QString::number(params.size());
    }
    const QString unchanged = unchangedCondition(read, params);
    const QByteArray sql =
        QStringLiteral("UPDATE data SET %1 WHERE %2").arg(assignments.join(QLatin1Char(',')), unchanged).toUtf8();
    const PgResult result = m_connection.exec(sql.constData(), params);
    ++m_stamp;
    if (result.affected() == 0)
        throw rowChangedError(serverLine(m_connection, read.key.toLongLong()));
}

void PgLedgerStore::deleteIfUnchanged(const ReadRow &read)
{
    QVariantList params{read.key};
    const QByteArray sql = (QStringLiteral("DELETE FROM data WHERE ") + unchangedCondition(read, params)).toUtf8();
    const PgResult result = m_connection.exec(sql.constData(), params);
    ++m_stamp;
    if (result.affected() == 0)
        throw rowChangedError(serverLine(m_connection, read.key.toLongLong()));
}

QVariantMap PgLedgerStore::storedRow(const ReadRow &read)
{
    return serverLine(m_connection, read.key.toLongLong());
}

QStringList PgLedgerStore::fieldsOf(const QString &table)
{
    if (table != ledgerTable)
        return {};
    return {QStringLiteral("a"), QStringLiteral("day1"), QStringLiteral("b"), QStringLiteral("c"),
            QStringLiteral("1"), QStringLiteral("2"),    QStringLiteral("3"), QStringLiteral("4"),
            QStringLiteral("5"), QStringLiteral("6"),    QStringLiteral("o"), versionColumn};
}

} // namespace vadev
