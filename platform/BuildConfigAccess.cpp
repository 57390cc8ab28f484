/*
 * Turns the constants fixed at build time into Qt strings: the name read as UTF-8, the version as
 * Latin-1, and the title as name + " V" + version.
 */
#include "platform/BuildConfigAccess.h"

#include "BuildConfig.h"

namespace vadev {

const char *vendorUrl()
{
    return build::vendorUrl;
}

QString productName()
{
    return QString::fromUtf8(build::productName);
}

QString productTitle()
{
    return productName() + QStringLiteral(" V") + QString::fromLatin1(build::version);
}

} // namespace vadev
