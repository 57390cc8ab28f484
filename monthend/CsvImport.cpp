/*
 * Turns parsed CSV records into ledger line values and sorts them into lines to write, lines
 * refused with a message, and lines that repeat ledger lines. guessMapping proposes a field for
 * each column. checkImport requires date, summary and amount columns, counts the ledger's line
 * keys, and runs each record through lineOf and checkedLineValues. A matching key with a count
 * above zero uses up one count, so two identical file lines against one identical ledger line give
 * one repeat and one good line.
 */
#include "monthend/CsvImport.h"

#include "data/Dataset.h"
#include "ledger/LineValues.h"
#include "platform/Error.h"
#include "platform/Text.h"

#include <QHash>

#include <algorithm>

namespace vadev {

namespace {
const QString incomeText = QStringLiteral("收入");
const QString expenseText = QStringLiteral("支出");

// Returns the field of the first table entry whose word the title contains, so a title holding two
// listed words takes the earlier entry; a title matching none is ignored.
CsvField fieldOfTitle(const QString &title)
{
    const QString t = trimmed(title);
    const std::pair<const char *, CsvField> words[] = {
        {"日期", CsvField::Date},    {"类别", CsvField::Category}, {"摘要", CsvField::Summary},
        {"单位", CsvField::Unit},    {"已收", CsvField::Settled},  {"已付", CsvField::Settled},
        {"已结", CsvField::Settled}, {"金额", CsvField::Amount},   {"合计", CsvField::Amount}};
    for (const auto &[word, field] : words)
        if (t.contains(QString::fromUtf8(word)))
            return field;
    return CsvField::Ignore;
}

// A cell counts as a date when parseDate accepts it; parseDate reports failure by throwing Error,
// which is caught here per cell.
bool holdsDate(const QStringList &record)
{
    return std::any_of(record.begin(), record.end(), [](const QString &cell) {
        try {
            parseDate(cell);
            return true;
        } catch (const Error &) {
            return false;
        }
    });
}

// The columns that decide whether two lines are the same, as they are stored.
constexpr const char *keyColumns[] = {"a", "day1", "b", "c", "1", "2", "4", "5"};

// Both file lines and ledger lines pass through fieldText and are joined with the 0x1F
// unit-separator character, so a ledger line and a file line compare by the same text.
QString lineKey(const QVariantMap &values)
{
    QStringList parts;
    for (const char *name : keyColumns)
        parts << fieldText(values.value(QString::fromLatin1(name)));
    return parts.join(QChar(0x1f));
}

// Counts how often each key occurs among all stored rows. A key column the ledger lacks is left
// out of the map, so lineKey reads an empty QVariant for it. A closed ledger yields no keys.
QHash<QString, int> ledgerKeys(const Dataset &ledger)
{
    QHash<QString, int> keys;
    if (!ledger.isOpen())
        return keys;
    for (int row = 0; row < ledger.storedRowCount(); ++row) {
        QVariantMap values;
        for (const char *name : keyColumns) {
            const QString field = QString::fromLatin1(name);
            const int index = ledger.fieldIndex(field);
            if (index >= 0)
                values.insert(field, ledger.column(index).value(size_t(row)));
        }
        ++keys[lineKey(values)];
    }
    return keys;
}

// Cells are trimmed, and columns beyond the record's length read as empty. When two columns map to
// the same field, the later one wins.
QVariantMap lineOf(const QStringList &record, const std::vector<CsvField> &columns)
{
    QString date;
    QString category;
    QString summary;
    QString unit;
    QString amount;
    QString settled;
    bool settledGiven = false;
    for (size_t c = 0; c < columns.size(); ++c) {
        const QString cell = c < size_t(record.size()) ? trimmed(record.at(qsizetype(c))) : QString();
        switch (columns[c]) {
        case CsvField::Date:
            date = cell;
            break;
        case CsvField::Category:
            category = cell;
            break;
        case CsvField::Summary:
            summary = cell;
            break;
        case CsvField::Unit:
            unit = cell;
            break;
        case CsvField::Amount:
            amount = cell;
            break;
        case CsvField::Settled:
            settled = cell;
            settledGiven = true;
            break;
        case CsvField::Ignore:
            break;
        }
    }
    if (amount.isEmpty())
        throw Error(QStringLiteral("金额必须输入！"));
    // Without a category, the amount's sign decides. For example, "-120.50" becomes an expense of
    // "120.50", and a settled cell of "-120.50" loses its minus as well; only in this branch is
    // the settled cell's sign stripped.
    if (category.isEmpty()) {
        const bool negative = amount.startsWith(QLatin1Char('-'));
        category = negative ? expenseText : incomeText;
        if (negative)
            amount.remove(0, 1);
        if (settledGiven && settled.startsWith(QLatin1Char('-')))
            settled.remove(0, 1);
    }
    // Without a settled column, the line is settled in full: settled takes the amount after any
    // minus was removed.
    if (!settledGiven)
        settled = amount;
    // For incomeText, amount and settled fill the first two amount slots and zeros the next two;
    // for any other category it is the reverse. An Error thrown here or by checkedLineValues lands
    // in the refused list.
    const bool income = category == incomeText;
    const QString zero = QStringLiteral("0");
    LineTexts texts{category,
                    date,
                    summary,
                    unit,
                    income ? amount : zero,
                    income ? settled : zero,
                    income ? zero : amount,
                    income ? zero : settled,
                    QString(),
                    QString()};
    return checkedLineValues(texts);
}
} // namespace

QString fieldName(CsvField field)
{
    switch (field) {
    case CsvField::Date:
        return QStringLiteral("日期");
    case CsvField::Category:
        return QStringLiteral("收支类别");
    case CsvField::Summary:
        return QStringLiteral("项目摘要");
    case CsvField::Unit:
        return QStringLiteral("单位名称");
    case CsvField::Amount:
        return QStringLiteral("金额（负数为支出）");
    case CsvField::Settled:
        return QStringLiteral("已收/已付金额");
    case CsvField::Ignore:
        break;
    }
    return QStringLiteral("（不导入）");
}

// With a header, the mapping has one field per title. Without one, an 8-cell first record maps to
// date, category, summary, unit, amount, settled, ignore, ignore.
CsvMapping guessMapping(const CsvTable &table)
{
    CsvMapping mapping;
    if (table.records.empty())
        return mapping;
    const QStringList &first = table.records.front();
    // The first record is taken as a header unless some cell of it parses as a date.
    mapping.headerRow = !holdsDate(first);
    if (mapping.headerRow) {
        for (const QString &title : first)
            mapping.columns.push_back(fieldOfTitle(title));
        return mapping;
    }
    const CsvField order[] = {CsvField::Date, CsvField::Category, CsvField::Summary,
                              CsvField::Unit, CsvField::Amount,   CsvField::Settled};
    for (qsizetype c = 0; c < first.size(); ++c)
        mapping.columns.push_back(c < qsizetype(std::size(order)) ? order[c] : CsvField::Ignore);
    return mapping;
}

ImportCheck checkImport(const CsvTable &table, const CsvMapping &mapping, const Dataset *ledger)
{
    const auto has = [&](CsvField field) {
        return std::find(mapping.columns.begin(), mapping.columns.end(), field) != mapping.columns.end();
    };
    // These three fields must be mapped to some column before any record is checked; the first one
    // missing is named in the Error.
    for (CsvField required : {CsvField::Date, CsvField::Summary, CsvField::Amount})
        if (!has(required))
            throw Error(QStringLiteral("请指定哪一列是“%1”。").arg(fieldName(required)));
    QHash<QString, int> existing = ledger ? ledgerKeys(*ledger) : QHash<QString, int>();
    ImportCheck check;
    // A header row is skipped. table.lines gives each record's starting line, so results point
    // back into the file.
    for (size_t r = mapping.headerRow ? 1 : 0; r < table.records.size(); ++r) {
        const int line = table.lines[r];
        try {
            QVariantMap values = lineOf(table.records[r], mapping.columns);
            auto seen = existing.find(lineKey(values));
            // A key found with a count of zero means the ledger's matching lines are already used
            // up, so the line counts as good.
            if (seen != existing.end() && *seen > 0) {
                --*seen;
                check.repeated.push_back({line, std::move(values)});
            } else {
                check.good.push_back({line, std::move(values)});
            }
        } catch (const Error &e) {
            check.refused.push_back({line, e.message()});
        }
    }
    return check;
}

} // namespace vadev
