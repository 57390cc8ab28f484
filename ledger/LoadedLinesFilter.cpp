#include "ledger/LoadedLinesFilter.h"

#include "data/Dataset.h"
#include "data/LedgerStore.h"
#include "data/TextMatch.h"
#include "platform/Text.h"

#include <algorithm>
#include <limits>
#include <string>
#include <string_view>

namespace vadev {

namespace {
bool isTextColumn(const Column &column)
{
    return column.kind() == Column::Kind::Text || column.kind() == Column::Kind::Empty;
}

// One condition on a text column: the line's text is one of the marked distinct texts, so each text is matched
// once however many lines hold it.
struct TextCondition {
    const Column *column = nullptr;
    std::vector<char> matches;
    // Clears the lines found so far whose text does not hold; a column of nothing but missing texts holds none.
    void narrow(std::vector<char> &found) const
    {
        if (column->kind() == Column::Kind::Empty) {
            std::fill(found.begin(), found.end(), 0);
            return;
        }
        for (size_t row = 0; row < found.size(); ++row) {
            const quint32 id = column->textIdAt(row);
            found[row] &= id != Column::nullText && matches[id];
        }
    }
};

// Orders as the store's text collation does: bytes, with the ASCII letters folded.
int compareFoldingAscii(std::string_view x, std::string_view y)
{
    const size_t common = std::min(x.size(), y.size());
    for (size_t i = 0; i < common; ++i) {
        const auto a = static_cast<unsigned char>(foldAscii(x[i]));
        const auto b = static_cast<unsigned char>(foldAscii(y[i]));
        if (a != b)
            return a < b ? -1 : 1;
    }
    return x.size() == y.size() ? 0 : (x.size() < y.size() ? -1 : 1);
}

template <typename Match> TextCondition condition(const Column &column, Match match)
{
    TextCondition c{&column, {}};
    if (column.kind() == Column::Kind::Text) {
        const TextArena &texts = column.texts();
        c.matches.resize(texts.size());
        for (quint32 id = 0; id < texts.size(); ++id)
            c.matches[id] = match(texts.at(id)) ? 1 : 0;
    }
    return c;
}
} // namespace

bool holdsEveryLine(const Dataset &view, const LedgerStore &store)
{
    return view.isOpen() && !view.newestOnly() && view.loadedQuery() == LedgerQuery::allLines() &&
           store.changeStamp() == view.loadStamp();
}

std::optional<std::vector<int>> queryInMemory(const Dataset &view, const LedgerStore &store, const LedgerQuery &query)
{
    if (!holdsEveryLine(view, store))
        return std::nullopt;
    std::vector<TextCondition> conditions;
    const auto textColumn = [&](const char *field) -> const Column * {
        const int index = view.fieldIndex(QString::fromLatin1(field));
        return index >= 0 && isTextColumn(view.column(index)) ? &view.column(index) : nullptr;
    };
    // Matched in UTF-8 as kept, which gives the answer UTF-16 gives (TextMatch.h). A whole match is a match as
    // long as the wanted text: equal but for ASCII letter case, so equally long in either form.
    const auto contains = [&](const char *field, const QString &wantedText, bool whole) {
        const Column *column = textColumn(field);
        if (column) {
            const std::string wanted = wantedText.toStdString();
            const FoldingAsciiSearch search(wanted);
            conditions.push_back(condition(*column, [&](std::string_view text) {
                return (!whole || text.size() == wanted.size()) && search.foundIn(text);
            }));
        }
        return column != nullptr;
    };
    if (query.flaggedOnly) {
        const Column *flags = textColumn("o");
        if (!flags)
            return std::nullopt;
        conditions.push_back(condition(*flags, [](std::string_view text) { return text == "1"; }));
    }
    if ((!query.summaryContains.isEmpty() && !contains("b", query.summaryContains, false)) ||
        (!query.unitContains.isEmpty() && !contains("c", query.unitContains, query.unitWhole)) ||
        ((query.category & LedgerQuery::Income) && !contains("a", categoryWord(LedgerQuery::Income), false)) ||
        ((query.category & LedgerQuery::Expense) && !contains("a", categoryWord(LedgerQuery::Expense), false)))
        return std::nullopt;

    // The load's order is date, then key; only days read as dates keep it meaningful for a range.
    const int dayIndex = view.fieldIndex(QStringLiteral("day1"));
    if (dayIndex < 0)
        return std::nullopt;
    const Column &days = view.column(dayIndex);
    const bool datesKnown = days.kind() == Column::Kind::Date || days.kind() == Column::Kind::Empty;
    qint32 from = Column::nullDate;
    qint32 to = Column::nullDate;
    if (query.from || query.to) {
        if (!datesKnown)
            return std::nullopt;
        if (query.from && (from = Column::dayOf(dateText(*query.from).toStdString())) == Column::nullDate)
            return std::nullopt;
        if (query.to && (to = Column::dayOf(dateText(*query.to).toStdString())) == Column::nullDate)
            return std::nullopt;
    }

    // The lines are tested in the order they lie in memory, one condition at a time, then collected in the load's
    // order.
    const size_t stored = static_cast<size_t>(view.storedRowCount());
    std::vector<char> found(stored, 1);
    for (const TextCondition &c : conditions)
        c.narrow(found);
    if (query.from || query.to) {
        for (size_t row = 0; row < stored; ++row) {
            if (!found[row])
                continue;
            const qint32 day = days.kind() == Column::Kind::Empty ? Column::nullDate : days.dayAt(row);
            if (day == Column::nullDate || (query.from && day < from) || (query.to && day > to))
                found[row] = 0;
        }
    }
    const size_t count = static_cast<size_t>(std::count(found.begin(), found.end(), char(1)));
    std::vector<int> rows;
    rows.reserve(count);
    for (const int row : view.loadOrder())
        if (found[static_cast<size_t>(row)])
            rows.push_back(row);
    return rows;
}

std::optional<QStringList> distinctTextsInMemory(const Dataset &view, const LedgerStore &store, const char *field)
{
    if (!holdsEveryLine(view, store))
        return std::nullopt;
    const int index = view.fieldIndex(QString::fromLatin1(field));
    if (index < 0 || !isTextColumn(view.column(index)))
        return std::nullopt;
    const Column &column = view.column(index);
    const size_t stored = static_cast<size_t>(view.storedRowCount());
    QStringList list;
    if (column.kind() == Column::Kind::Empty) {
        if (stored > 0)
            list << QString();
        return list;
    }
    // The last line of each id in use: of texts alike but for letter case, the store names the one written last
    // (the rows were read in key order).
    const TextArena &texts = column.texts();
    constexpr size_t unused = std::numeric_limits<size_t>::max();
    std::vector<size_t> lastRow(texts.size(), unused);
    bool missing = false;
    for (size_t row = 0; row < stored; ++row) {
        const quint32 id = column.textIdAt(row);
        if (id == Column::nullText)
            missing = true;
        else
            lastRow[id] = row;
    }
    std::vector<quint32> ids;
    for (quint32 id = 0; id < texts.size(); ++id)
        if (lastRow[id] != unused)
            ids.push_back(id);
    std::sort(ids.begin(), ids.end(), [&](quint32 x, quint32 y) {
        const int order = compareFoldingAscii(texts.at(x), texts.at(y));
        return order != 0 ? order < 0 : lastRow[x] > lastRow[y];
    });
    if (missing)
        list << QString();
    list.reserve(static_cast<qsizetype>(ids.size()) + 1);
    for (size_t i = 0; i < ids.size(); ++i)
        if (i == 0 || compareFoldingAscii(texts.at(ids[i - 1]), texts.at(ids[i])) != 0)
            list << texts.text(ids[i]);
    return list;
}

} // namespace vadev
