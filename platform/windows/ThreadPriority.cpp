/*
 * Passes the priority unchanged to SetThreadPriority for the calling thread.
 */
#include "platform/ThreadPriority.h"

#include <windows.h>

namespace vadev {

void setCurrentThreadPriority(int priority)
{
    SetThreadPriority(GetCurrentThread(), priority);
}

} // namespace vadev
