#pragma once

#include "CommandLine.h"
#include "VerifiedList.h"

#include <chrono>
#include <iosfwd>
#include <vector>

namespace upswap {

// Finishes an upgrade: waits until the program file is free, puts the ".uTMP" file of every verified entry
// in place with one atomic rename each (only a plain file of this user with the recorded hash; nothing else
// of the folder, and nothing at all in a folder other accounts may write to), and starts the program again
// (or first a setup program, which it awaits and deletes). Failures to move a file or to start a program are
// not fatal: the file stays for the next upgrade. Returns the process's exit status; log receives what went
// wrong.
int run(const Request &request, const std::vector<VerifiedEntry> &verified, std::chrono::milliseconds waitLimit,
        std::ostream &log);

} // namespace upswap
