#include "ledger/FooterSums.h"

#include "platform/Text.h"

#include <cfenv>
#include <cmath>

namespace vadev {

double roundHalfEven(double value)
{
    // nearbyint follows the current rounding mode, which the program never changes from nearest-even;
    // say so explicitly rather than rely on it.
    const int previous = std::fegetround();
    if (previous != FE_TONEAREST)
        std::fesetround(FE_TONEAREST);
    const double rounded = std::nearbyint(value);
    if (previous != FE_TONEAREST)
        std::fesetround(previous);
    return rounded;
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
