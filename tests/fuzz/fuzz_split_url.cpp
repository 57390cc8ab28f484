#include "upgrade/upUtils.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString url = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    vadev::TupURLParts parts;
    if (vadev::SplitURL(url, parts)) {
        // What splits stays within the limits of each part (counted in bytes, each of which gives at most
        // one character here, invalid ones included).
        if (parts.Scheme.size() > 32 || parts.HostName.size() > 256 || parts.UserName.size() > 128 ||
            parts.Password.size() > 128 || parts.Path.size() > 2048 || parts.ExtraInfo.size() > 2048)
            std::abort();
    }
    vadev::URLToFileName(url);
    return 0;
}
