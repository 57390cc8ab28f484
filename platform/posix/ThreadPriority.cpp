#include "platform/ThreadPriority.h"

#include <algorithm>

#include <sys/resource.h>
#include <unistd.h>

namespace vadev {

void setCurrentThreadPriority(int priority)
{
    // On Linux a nice value set for a thread id holds for that thread alone.
    if (priority < 0)
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), std::min(19, -priority * 5));
}

} // namespace vadev
