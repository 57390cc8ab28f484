/*
 * Feeds arbitrary bytes, read as Latin-1, to ParseHTTPDate and aborts when the result is infinite
 * or NaN.
 */
#include "upgrade/upUtils.h"

#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromLatin1(reinterpret_cast<const char *>(data), qsizetype(size));
    if (!std::isfinite(vadev::ParseHTTPDate(text)))
        std::abort();
    return 0;
}
