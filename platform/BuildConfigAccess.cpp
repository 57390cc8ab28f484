#include "platform/BuildConfigAccess.h"

#include "BuildConfig.h"

namespace vadev {

const char *vendorUrl()
{
    return build::vendorUrl;
}

} // namespace vadev
