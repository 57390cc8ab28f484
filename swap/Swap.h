#pragma once

#include "CommandLine.h"

#include <chrono>
#include <iosfwd>

namespace upswap {

// Finishes an upgrade: waits until the program file is free, puts every "*.uTMP" file of its folder
// in place with one atomic rename each, and starts the program again (or first a setup program,
// which it awaits and deletes). Failures to move a file or to start a program are not fatal: the
// file stays for the next upgrade. Returns the process's exit status; log receives what went wrong.
int run(const Request &request, std::chrono::milliseconds waitLimit, std::ostream &log);

} // namespace upswap
