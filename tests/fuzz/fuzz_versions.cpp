/*
 * Drives CompareVersions with fuzzed text; beyond swapping, the result must lie in -1..1 and a
 * version must equal itself.
 */
#include "upgrade/upUtils.h"

#include <cstdlib>

// Two versions separated by the first line break; the comparison must be antisymmetric.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype cut = text.indexOf(QLatin1Char('\n'));
    const QString a = cut < 0 ? text : text.left(cut);
    const QString b = cut < 0 ? QString() : text.mid(cut + 1);
    const int ab = vadev::CompareVersions(a, b);
    if (ab < -1 || ab > 1 || ab != -vadev::CompareVersions(b, a) || vadev::CompareVersions(a, a) != 0)
        std::abort();
    // PercentOf's result is not checked: the call only has to survive a negative count and a large
    // total.
    vadev::PercentOf(qint64(size) - 7, qint64(text.size()) * 1000003);
    return 0;
}
