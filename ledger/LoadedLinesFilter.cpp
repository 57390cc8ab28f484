#include "ledger/LoadedLinesFilter.h"

#include "data/Dataset.h"
#include "data/LedgerStore.h"
#include "data/TextMatch.h"
#include "platform/Text.h"

#include <algorithm>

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
    bool holds(size_t row) const
    {
        if (column->kind() == Column::Kind::Empty)
            return false;
        const quint32 id = column->textIdAt(row);
        return id != Column::nullText && matches[id];
    }
};

template <typename Match> TextCondition condition(const Column &column, Match match)
{
    TextCondition c{&column, {}};
    if (column.kind() == Column::Kind::Text) {
        c.matches.reserve(column.texts().size());
        for (const QString &text : column.texts())
            c.matches.push_back(match(text) ? 1 : 0);
    }
    return c;
}
} // namespace

std::optional<std::vector<int>> queryInMemory(const Dataset &view, const LedgerStore &store, const LedgerQuery &query)
{
    if (!view.isOpen() || view.loadedQuery() != LedgerQuery::allLines() || store.changeStamp() != view.loadStamp())
        return std::nullopt;
    std::vector<TextCondition> conditions;
    const auto textColumn = [&](const char *field) -> const Column * {
        const int index = view.fieldIndex(QString::fromLatin1(field));
        return index >= 0 && isTextColumn(view.column(index)) ? &view.column(index) : nullptr;
    };
    // A whole match is a match as long as the wanted text.
    const auto contains = [&](const char *field, const QString &wanted, bool whole) {
        const Column *column = textColumn(field);
        if (column)
            conditions.push_back(condition(*column, [&](const QString &text) {
                return (!whole || text.size() == wanted.size()) &&
                       containsFoldingAscii(QStringView(text), QStringView(wanted));
            }));
        return column != nullptr;
    };
    if (query.flaggedOnly) {
        const Column *flags = textColumn("o");
        if (!flags)
            return std::nullopt;
        conditions.push_back(condition(*flags, [](const QString &text) { return text == QLatin1String("1"); }));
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

    // The lines are tested in the order they lie in memory, then collected in the load's order.
    const size_t stored = static_cast<size_t>(view.storedRowCount());
    std::vector<char> found(stored, 0);
    size_t count = 0;
    for (size_t row = 0; row < stored; ++row) {
        if (!std::all_of(conditions.begin(), conditions.end(), [row](const TextCondition &c) { return c.holds(row); }))
            continue;
        if (query.from || query.to) {
            if (days.kind() == Column::Kind::Empty)
                continue;
            const qint32 day = days.dayAt(row);
            if (day == Column::nullDate || (query.from && day < from) || (query.to && day > to))
                continue;
        }
        found[row] = 1;
        ++count;
    }
    std::vector<int> rows;
    rows.reserve(count);
    for (const int row : view.loadOrder())
        if (found[static_cast<size_t>(row)])
            rows.push_back(row);
    return rows;
}

} // namespace vadev
