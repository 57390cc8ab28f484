/*
 * Groups ledger lines by unit key within an optional day range, sums the six amounts for each
 * unit, and orders the units by outstanding amount. unitKey decides which spellings merge into one
 * unit; outstanding decides the order.
 */
#include "monthend/UnitBalances.h"

#include "monthend/LedgerLines.h"

#include <QHash>

#include <algorithm>
#include <limits>

namespace vadev {

FixedSum::Exact UnitBalance::outstanding() const
{
    // Sign is ignored, so a receivable of -300 and a payable of 200 give 300.
    const auto magnitude = [](FixedSum::Exact value) { return value < 0 ? -value : value; };
    return std::max(magnitude(sum(LedgerLines::receivable).tenThousandths()),
                    magnitude(sum(LedgerLines::payable).tenThousandths()));
}

QString unitKey(const QString &unit)
{
    QString key = unit;
    // Only ASCII A–Z are lowered; every other character, including full-width Latin letters, stays
    // as it is.
    for (QChar &c : key)
        if (c.unicode() >= u'A' && c.unicode() <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    return key;
}

std::vector<UnitBalance> unitBalances(const Dataset &ledger, const DayRange &range)
{
    const LedgerLines lines(ledger);
    const qint32 first = range.from ? qint32(range.from->toJulianDay()) : LedgerLines::noDay;
    const qint32 last = range.to ? qint32(range.to->toJulianDay()) : std::numeric_limits<qint32>::max();
    std::vector<UnitBalance> balances;
    QHash<QString, size_t> byKey;
    for (int line = 0; line < lines.count(); ++line) {
        // With either end set, undated lines are dropped by the explicit noDay test, whatever the
        // bounds are.
        if (!range.isOpen()) {
            const qint32 day = lines.day(line);
            if (day == LedgerLines::noDay || day < first || day > last)
                continue;
        }
        const QString unit = lines.unit(line);
        const QString key = unitKey(unit);
        auto found = byKey.constFind(key);
        if (found == byKey.constEnd()) {
            // The first spelling met becomes the unit's name, and the vector keeps first-seen
            // order until the sort.
            found = byKey.insert(key, balances.size());
            balances.push_back(UnitBalance{unit, 0, {}});
        }
        UnitBalance &balance = balances[*found];
        ++balance.lines;
        // Relies on the Amount values running without gaps from income to payable, matching the
        // six slots of sums.
        for (int amount = LedgerLines::income; amount <= LedgerLines::payable; ++amount)
            balance.sums[static_cast<size_t>(amount)].add(lines.amount(line, LedgerLines::Amount(amount)));
    }
    // Larger outstanding amount first; ties fall back to the unit text, and the sort is stable.
    std::stable_sort(balances.begin(), balances.end(), [](const UnitBalance &a, const UnitBalance &b) {
        const FixedSum::Exact left = a.outstanding();
        const FixedSum::Exact right = b.outstanding();
        if (left != right)
            return left > right;
        return a.unit < b.unit;
    });
    return balances;
}

} // namespace vadev
