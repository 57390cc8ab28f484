#pragma once

#include <QString>
#include <QtGlobal>

namespace vadev {

// A column sum held in fixed point with four decimals, as a currency field keeps it: every value is
// added in ten-thousandths and the running sum rounded to the nearest whole number, ties to even.
class FixedSum {
public:
    void add(double value);
    void clear() { m_tenThousandths = 0; }
    qint64 tenThousandths() const { return m_tenThousandths; }
    double value() const { return static_cast<double>(m_tenThousandths) / 10000.0; }
    QString text() const; // the general number format

private:
    qint64 m_tenThousandths = 0;
};

// Rounds to the nearest whole number, ties to the even one.
double roundHalfEven(double value);

// "收支合计余额：" A "(" B ")": A is income minus expense, B received minus paid.
QString balanceText(double income, double expense, double received, double paid);

} // namespace vadev
