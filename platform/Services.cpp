#include "platform/Services.h"

#include "platform/QtDialogs.h"
#include "platform/QtSettings.h"

namespace vadev {

Services &services()
{
    static Services instance{std::make_shared<QtDialogs>(), std::make_shared<SystemClock>(),
                             std::make_shared<QtSettings>(), std::make_shared<QtShell>()};
    return instance;
}

} // namespace vadev
