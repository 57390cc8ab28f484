#pragma once

namespace vadev {

// Gives the calling thread a priority on Windows' scale: THREAD_PRIORITY_IDLE (-15), -2 to 2 around normal
// (0), THREAD_PRIORITY_TIME_CRITICAL (15). Windows takes each of them. POSIX lets an ordinary user only
// lower a thread, so there a value below 0 becomes a nice value (-1 → 5, -15 → 19) and the others leave the
// thread as the process started it.
void setCurrentThreadPriority(int priority);

} // namespace vadev
