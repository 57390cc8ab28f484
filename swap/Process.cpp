/*
 * Waits for a program file to stop being used and starts processes, on a system with /proc. isFree
 * combines three tests: no process runs the file as its executable, the file opens for writing,
 * and no other open file holds a flock on it. waitUntilFree polls isFree every 50 ms, first
 * reaping a given child, and gives up after the limit it is passed, such as waitLimit(); start
 * launches the restarted program in a session of its own where supported.
 */
#include "Process.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <thread>

extern char **environ;

namespace upswap {

bool isRunBySomeProcess(const std::string &path, pid_t except)
{
    struct stat file {};
    // A file that cannot be stat-ed is reported as not running.
    if (::stat(path.c_str(), &file) != 0)
        return false;
    DIR *proc = ::opendir("/proc");
    if (!proc)
        return false;
    bool running = false;
    while (const dirent *entry = ::readdir(proc)) {
        // Only numeric entries are processes; the excepted process id is skipped.
        if (!std::isdigit(static_cast<unsigned char>(entry->d_name[0])) || std::atol(entry->d_name) == except)
            continue;
        // Processes of other users cannot be looked at; they cannot hold our file busy for writing
        // without the open test below noticing.
        struct stat executable {};
        const std::string link = std::string("/proc/") + entry->d_name + "/exe";
        // stat follows the exe link, so equal device and inode mean the same file even when
        // reached by another path.
        if (::stat(link.c_str(), &executable) == 0 && executable.st_dev == file.st_dev &&
            executable.st_ino == file.st_ino) {
            running = true;
            break;
        }
    }
    ::closedir(proc);
    return running;
}

bool opensForWriting(const std::string &path)
{
    // O_NONBLOCK keeps the test from waiting on a special file; the descriptor is only probed and
    // closed.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool lockedByRunningCopy(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    // An exclusive lock refused with EWOULDBLOCK means another open file holds a lock; when the
    // lock is granted, closing the descriptor releases it.
    const bool shared = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return shared;
}

bool isFree(const std::string &path)
{
    return !isRunBySomeProcess(path) && opensForWriting(path) && !lockedByRunningCopy(path);
}

bool waitUntilFree(const std::string &path, std::chrono::milliseconds limit, pid_t child)
{
    using Clock = std::chrono::steady_clock;
    const auto pause = std::chrono::milliseconds(50);
    auto deadline = Clock::now() + limit;
    for (;;) {
        if (child > 0) {
            int status = 0;
            const pid_t done = ::waitpid(child, &status, WNOHANG);
            // A failing waitpid, as for a process that is not our child, also counts as ended.
            if (done == child || done < 0)
                child = -1;
            // The bound starts once our own child has ended.
            deadline = Clock::now() + limit;
        }
        // Nothing is tested while the child lives; with a limit of zero exactly one test runs
        // after it ends.
        if (child <= 0 && isFree(path))
            return true;
        if (child <= 0 && Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(pause);
    }
}

std::chrono::milliseconds waitLimit()
{
    if (const char *text = std::getenv("UPGRADER3_WAIT_MS")) {
        char *end = nullptr;
        const long long value = std::strtoll(text, &end, 10);
        // The text must parse entirely as a non-negative decimal: "500" gives 500 ms, while "5s"
        // or "-1" give the two-minute default.
        if (end != text && *end == '\0' && value >= 0)
            return std::chrono::milliseconds(value);
    }
    return std::chrono::minutes(2);
}

pid_t start(const std::string &program, const std::vector<std::string> &arguments)
{
    std::vector<char *> argv;
    // argv[0] is the program path; the pointers stay valid because program and arguments outlive
    // the spawn call.
    argv.push_back(const_cast<char *>(program.c_str()));
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
#ifdef POSIX_SPAWN_SETSID
    // The restarted program outlives the swap program and belongs to no terminal of ours.
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
#endif
    pid_t pid = -1;
    // posix_spawn does no PATH search, so program must be a path; any spawn error returns -1.
    const int error = ::posix_spawn(&pid, program.c_str(), nullptr, &attributes, argv.data(), environ);
    ::posix_spawnattr_destroy(&attributes);
    return error == 0 ? pid : -1;
}

} // namespace upswap
