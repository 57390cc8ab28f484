#include "upgrade/upUtils.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString url = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    vadev::TupURLParts parts;
    if (vadev::SplitURL(url, parts)) {
        // What splits stays within the limits of each part.
        if (parts.Scheme.toUtf8().size() > 32 || parts.HostName.toUtf8().size() > 256 ||
            parts.UserName.toUtf8().size() > 128 || parts.Password.toUtf8().size() > 128 ||
            parts.Path.toUtf8().size() > 2048 || parts.ExtraInfo.toUtf8().size() > 2048)
            std::abort();
    }
    vadev::URLToFileName(url);
    return 0;
}
