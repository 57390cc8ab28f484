#pragma once

#include "data/Blocks.h"

#include <QtGlobal>

#include <cmath>
#include <limits>
#include <optional>

namespace vadev {

// The numbers of one column, NaN for a missing one. Amounts with at most four decimals and below 214,748 (most
// of a shop's) take four bytes each, as whole ten-thousandths that read back as exactly the double they came as;
// from the first value that does not, every value is kept as a double.
class FloatValues {
public:
    static constexpr qint32 missing = std::numeric_limits<qint32>::min();

    size_t size() const { return m_wide ? m_doubles.size() : m_narrow.size(); }
    double operator[](size_t i) const { return m_wide ? m_doubles[i] : widened(m_narrow[i]); }
    // While narrow, every value is known in whole ten-thousandths (missing for a missing one), so sums need no
    // rounding of doubles.
    bool isNarrow() const { return !m_wide; }
    template <typename Visit> void forEachTenThousandthsSpan(Visit visit) const { m_narrow.forEachSpan(visit); }
    void push_back(double value)
    {
        if (!m_wide) {
            if (const std::optional<qint32> n = narrowed(value)) {
                m_narrow.push_back(*n);
                return;
            }
            widen();
        }
        m_doubles.push_back(value);
    }
    void set(size_t i, double value)
    {
        if (!m_wide) {
            if (const std::optional<qint32> n = narrowed(value)) {
                m_narrow[i] = *n;
                return;
            }
            widen();
        }
        m_doubles[i] = value;
    }
    void clear()
    {
        m_narrow = {};
        m_doubles = {};
        m_wide = false;
    }

private:
    static double widened(qint32 n)
    {
        return n == missing ? std::numeric_limits<double>::quiet_NaN() : static_cast<double>(n) / 10000.0;
    }
    static std::optional<qint32> narrowed(double value)
    {
        if (std::isnan(value))
            return missing;
        if (!(std::fabs(value) < 214748.0) || (value == 0.0 && std::signbit(value)))
            return std::nullopt;
        const auto n = static_cast<qint32>(std::nearbyint(value * 10000.0));
        // The division is rounded once, to the double nearest n / 10000: the value itself when it was read
        // from a decimal of at most four places, anything else is kept as it is.
        if (widened(n) != value)
            return std::nullopt;
        return n;
    }
    void widen()
    {
        for (size_t i = 0; i < m_narrow.size(); ++i)
            m_doubles.push_back(widened(m_narrow[i]));
        m_narrow = {};
        m_wide = true;
    }

    bool m_wide = false;
    Blocks<qint32> m_narrow;
    Blocks<double> m_doubles;
};

} // namespace vadev
