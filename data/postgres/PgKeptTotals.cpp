#include "data/postgres/PgKeptTotals.h"

#include "data/postgres/PgConnection.h"

#include <string_view>

namespace vadev {

namespace {
// A whole number as the server writes it (an optional minus, then digits), else nothing.
std::optional<KeptTotals::Exact> wholeNumber(std::string_view text)
{
    const bool negative = !text.empty() && text.front() == '-';
    if (negative)
        text.remove_prefix(1);
    if (text.empty() || text.size() > 37)
        return std::nullopt;
    KeptTotals::Exact value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return negative ? -value : value;
}
} // namespace

std::optional<KeptTotals> readServerKeptTotals(PgConnection &connection)
{
    // Amounts keep four decimals, so ten thousand times their sum is whole; one statement sees one moment.
    const PgResult sums = connection.exec(
        "SELECT coalesce(sum(lines), 0)::text, (coalesce(sum(s1), 0) * 10000)::numeric(60, 0)::text, "
        "(coalesce(sum(s2), 0) * 10000)::numeric(60, 0)::text, (coalesce(sum(s3), 0) * 10000)::numeric(60, 0)::text, "
        "(coalesce(sum(s4), 0) * 10000)::numeric(60, 0)::text, (coalesce(sum(s5), 0) * 10000)::numeric(60, 0)::text, "
        "(coalesce(sum(s6), 0) * 10000)::numeric(60, 0)::text FROM ledger_totals");
    if (sums.rows() != 1)
        return std::nullopt;
    KeptTotals totals;
    const std::optional<KeptTotals::Exact> lines = wholeNumber(sums.bytes(0, 0));
    if (!lines)
        return std::nullopt;
    totals.lines = static_cast<qint64>(*lines);
    for (int i = 0; i < KeptTotals::amounts; ++i) {
        const std::optional<KeptTotals::Exact> sum = wholeNumber(sums.bytes(0, i + 1));
        if (!sum)
            return std::nullopt;
        totals.tenThousandths[static_cast<size_t>(i)] = *sum;
    }
    return totals;
}

} // namespace vadev
