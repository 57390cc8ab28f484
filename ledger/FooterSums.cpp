#include "ledger/FooterSums.h"

#include "platform/Text.h"

#include <cmath>

namespace vadev {

double roundHalfEven(double value)
{
    // Adding and taking away 1.5 * 2^52 leaves no fraction bits, so the addition itself rounds, to the
    // nearest and on a tie to even, as IEEE arithmetic does by default (never build this with -ffast-math,
    // which would fold the two steps). Larger values are whole already.
    constexpr double shifter = 6755399441055744.0;
    if (!(std::fabs(value) < 4503599627370496.0))
        return value;
    return (value + shifter) - shifter;
}

void FixedSum::add(double value)
{
    if (!std::isfinite(value))
        return;
    m_tenThousandths =
        static_cast<qint64>(roundHalfEven(value * 10000.0 + static_cast<double>(m_tenThousandths)));
}

QString FixedSum::text() const
{
    return formatGeneral(value());
}

QString balanceText(double income, double expense, double received, double paid)
{
    return QStringLiteral("收支合计余额：") + formatGeneral(income - expense) + QLatin1Char('(') +
           formatGeneral(received - paid) + QLatin1Char(')');
}

} // namespace vadev
