#include "ledger/FooterSums.h"

#include "platform/Text.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace vadev {

namespace {
// Below this a value's ten-thousandths convert to 128 bits exactly, and 2^27 of them still cannot overflow.
constexpr double exactLimit = 1.2676506002282294e30; // 2^100

// The exact sum's text with 15 significant digits, rounded in decimal (ties to even) and then written as the
// general format writes a number: those 15 digits read back as a double give the same 15 digits.
QString roundedText(FixedSum::Exact tenThousandths)
{
    __extension__ typedef unsigned __int128 Unsigned;
    const bool negative = tenThousandths < 0;
    Unsigned magnitude = negative ? Unsigned(0) - Unsigned(tenThousandths) : Unsigned(tenThousandths);
    std::string digits;
    for (; magnitude != 0; magnitude /= 10)
        digits.push_back(char('0' + int(magnitude % 10)));
    std::reverse(digits.begin(), digits.end());
    int exponent = int(digits.size()) - 4; // the value is digits * 10^(exponent - size)
    if (digits.size() > 15) {
        const std::string rest = digits.substr(15);
        digits.resize(15);
        const bool above = rest[0] > '5' || (rest[0] == '5' && rest.find_first_not_of('0', 1) != std::string::npos);
        const bool tie = rest[0] == '5' && !above;
        if (above || (tie && (digits.back() - '0') % 2 == 1)) {
            int i = 14;
            for (; i >= 0 && digits[size_t(i)] == '9'; --i)
                digits[size_t(i)] = '0';
            if (i < 0) {
                digits.insert(digits.begin(), '1');
                digits.pop_back();
                ++exponent;
            } else {
                ++digits[size_t(i)];
            }
        }
    }
    const QString scientific = QStringLiteral("%1.%2e%3")
                                   .arg(negative ? QStringLiteral("-") : QString())
                                   .arg(QString::fromStdString(digits))
                                   .arg(exponent);
    return formatGeneral(scientific.toDouble());
}
} // namespace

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
    const double scaled = roundHalfEven(value * 10000.0);
    // Below 2^63 the whole number goes through a 64-bit integer, one instruction instead of a 128-bit
    // conversion in software.
    if (std::fabs(scaled) < 9223372036854775808.0)
        m_tenThousandths += static_cast<qint64>(scaled);
    else if (std::fabs(value) < exactLimit / 10000.0)
        m_tenThousandths += static_cast<Exact>(scaled);
    else
        m_beyond += value;
}

double FixedSum::value() const
{
    return static_cast<double>(m_tenThousandths) / 10000.0 + m_beyond;
}

QString FixedSum::text() const
{
    constexpr Exact doubleExact = Exact(1) << 53;
    if (m_beyond != 0.0 || (m_tenThousandths > -doubleExact && m_tenThousandths < doubleExact))
        return formatGeneral(value());
    return roundedText(m_tenThousandths);
}

FixedSum FixedSum::minus(const FixedSum &other) const
{
    FixedSum difference;
    difference.m_tenThousandths = m_tenThousandths - other.m_tenThousandths;
    difference.m_beyond = m_beyond - other.m_beyond;
    return difference;
}

QString balanceText(const FixedSum &income, const FixedSum &expense, const FixedSum &received, const FixedSum &paid)
{
    return QStringLiteral("收支合计余额：") + income.minus(expense).text() + QLatin1Char('(') +
           received.minus(paid).text() + QLatin1Char(')');
}

} // namespace vadev
