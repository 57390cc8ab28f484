#pragma once

#include <QString>
#include <QtGlobal>

namespace vadev {

// A column sum held in fixed point with four decimals, as a currency field keeps it: every value is rounded to
// ten-thousandths, ties to even, and added exactly. The sum is held in 128 bits, so no amount a user can enter
// and no count of lines can overflow it. A value too large for that (only a file not written by the program
// holds one) is added as a plain double beside the exact part.
class FixedSum {
public:
    __extension__ typedef __int128 Exact;

    void add(double value);
    void addExact(Exact tenThousandths) { m_tenThousandths += tenThousandths; }
    void clear()
    {
        m_tenThousandths = 0;
        m_beyond = 0.0;
    }
    Exact tenThousandths() const { return m_tenThousandths; }
    double value() const;
    // The exact difference of two sums, so that 100.1 - 100 is 0.1 and not what doubles make of it.
    FixedSum minus(const FixedSum &other) const;
    QString text() const; // the general number format, rounded from the exact sum

private:
    Exact m_tenThousandths = 0;
    double m_beyond = 0.0;
};

// Rounds to the nearest whole number, ties to the even one.
double roundHalfEven(double value);

// "收支合计余额：" A "(" B ")": A is income minus expense, B received minus paid, from the footer's exact sums.
QString balanceText(const FixedSum &income, const FixedSum &expense, const FixedSum &received, const FixedSum &paid);

} // namespace vadev
