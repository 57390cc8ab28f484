#pragma once

#include <functional>

namespace vadev {

// Runs work on a thread of its own while the window thread goes on handling events (paints, progress, input to
// windows not disabled), and returns once work has ended, rethrowing what it threw. The caller keeps the window
// from starting anything else meanwhile.
void runOffWindowThread(const std::function<void()> &work);

} // namespace vadev
