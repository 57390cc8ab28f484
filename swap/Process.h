#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace upswap {

// A file is free once no process runs it, no running copy holds its lock and it opens for writing. A running program
// cannot be opened for writing on Linux (ETXTBSY), but a program started through another name of the same file can, so
// the processes' executables are compared as well. The process except is not counted.
bool isRunBySomeProcess(const std::string &path, pid_t except = -1);
bool opensForWriting(const std::string &path);
// Whether a running copy of the program, of any account, holds its shared lock on the file.
bool lockedByRunningCopy(const std::string &path);
bool isFree(const std::string &path);

// Polls until the file is free. While child is a running process of ours the wait has no bound
// (a setup program may take its time); otherwise it gives up after limit. True when free.
bool waitUntilFree(const std::string &path, std::chrono::milliseconds limit, pid_t child = -1);

// The bound of a wait: two minutes, or UPGRADER3_WAIT_MS from the environment.
std::chrono::milliseconds waitLimit();

// Starts program with the arguments in a session of its own, in the current folder; never through
// a shell. The process id, or -1 when it could not be started.
pid_t start(const std::string &program, const std::vector<std::string> &arguments);

} // namespace upswap
