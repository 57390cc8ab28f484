#include "ledger/LoadedLinesFilter.h"

#include "data/Dataset.h"
#include "platform/Text.h"

#include <algorithm>

namespace vadev {

namespace {
char16_t foldAscii(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + (u'a' - u'A')) : c;
}

QString foldedAscii(QStringView text)
{
    QString folded(text.size(), Qt::Uninitialized);
    std::transform(text.begin(), text.end(), folded.begin(), [](QChar c) { return QChar(foldAscii(c.unicode())); });
    return folded;
}

// Whether each distinct text of a column holds (or is) the wanted text: the lines are then told apart by index.
std::vector<char> matchingTexts(const Column &column, const QString &wanted, bool whole)
{
    const QString folded = foldedAscii(wanted);
    std::vector<char> matches;
    matches.reserve(column.texts().size());
    for (const QString &text : column.texts()) {
        const QString candidate = foldedAscii(text);
        matches.push_back((whole ? candidate == folded : candidate.contains(folded)) ? 1 : 0);
    }
    return matches;
}

bool isTextColumn(const Column &column)
{
    return column.kind() == Column::Kind::Text || column.kind() == Column::Kind::Empty;
}

// One condition of the statement on a text column: the line's text is one of the marked ones.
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
} // namespace

std::optional<std::vector<int>> quickQueryInMemory(const Dataset &view, const QuickFilter &filter)
{
    // Only every line, in the file's order, tells what any filter would find.
    if (!view.isOpen() || view.loadedBy().compare(QLatin1String("select * from data"), Qt::CaseInsensitive) != 0 ||
        !view.unchangedSinceLoad())
        return std::nullopt;
    std::vector<TextCondition> conditions;
    const auto contains = [&](const char *field, const QString &wanted, bool whole = false) {
        const int index = view.fieldIndex(QString::fromLatin1(field));
        if (index < 0 || !isTextColumn(view.column(index)))
            return false;
        const Column &column = view.column(index);
        conditions.push_back({&column, column.kind() == Column::Kind::Text ? matchingTexts(column, wanted, whole)
                                                                           : std::vector<char>{}});
        return true;
    };
    // o='1': o compares as written (no letter case to ignore in "1").
    const int flag = view.fieldIndex(QStringLiteral("o"));
    if (flag < 0 || !isTextColumn(view.column(flag)))
        return std::nullopt;
    {
        const Column &column = view.column(flag);
        std::vector<char> ones;
        for (const QString &text : column.texts())
            ones.push_back(text == QLatin1String("1") ? 1 : 0);
        conditions.push_back({&column, std::move(ones)});
    }
    if ((!filter.summary.isEmpty() && !contains("b", filter.summary)) ||
        (!filter.unit.isEmpty() && !contains("c", filter.unit, filter.wholeUnit)) ||
        (filter.income && !contains("a", QStringLiteral("收入"))) ||
        (filter.expense && !contains("a", QStringLiteral("支出"))))
        return std::nullopt;

    const Column *days = nullptr;
    qint32 from = 0;
    qint32 to = 0;
    if (filter.byDate) {
        const int index = view.fieldIndex(QStringLiteral("day1"));
        if (index < 0)
            return std::nullopt;
        days = &view.column(index);
        from = Column::dayOf(dateText(filter.from).toStdString());
        to = Column::dayOf(dateText(filter.to).toStdString());
        // Texts that are not yyyy-mm-dd dates compare as texts: the statement knows how.
        const bool comparable = days->kind() == Column::Kind::Date || days->kind() == Column::Kind::Empty;
        if (!comparable || from == Column::nullDate || to == Column::nullDate)
            return std::nullopt;
    }

    std::vector<int> rows;
    const size_t stored = static_cast<size_t>(view.storedRowCount());
    for (size_t row = 0; row < stored; ++row) {
        if (!std::all_of(conditions.begin(), conditions.end(), [row](const TextCondition &c) { return c.holds(row); }))
            continue;
        if (days) {
            if (days->kind() == Column::Kind::Empty)
                continue;
            const qint32 day = days->dayAt(row);
            if (day == Column::nullDate || day < from || day > to)
                continue;
        }
        rows.push_back(static_cast<int>(row));
    }
    if (days)
        std::stable_sort(rows.begin(), rows.end(), [days](int x, int y) {
            return days->dayAt(static_cast<size_t>(x)) < days->dayAt(static_cast<size_t>(y));
        });
    return rows;
}

} // namespace vadev
