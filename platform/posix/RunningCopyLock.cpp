#include "platform/ProgramFiles.h"

#include <QFile>

#include <cerrno>
#include <mutex>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vadev {

namespace {

// The descriptor of this process's own lock, kept open until the process ends.
struct HeldLock {
    std::mutex mutex;
    int fd = -1;
};

HeldLock &heldLock()
{
    static HeldLock lock;
    return lock;
}

int openForLock(const QString &path)
{
    // Read access is all a lock needs; close-on-exec keeps the lock from the swap program and every other
    // program started from here.
    return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
}

bool sameFile(int fd, const QString &path)
{
    struct stat held {};
    struct stat named {};
    return ::fstat(fd, &held) == 0 && ::stat(QFile::encodeName(path).constData(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

int lockRetrying(int fd, int operation)
{
    int result = 0;
    do {
        result = ::flock(fd, operation);
    } while (result != 0 && errno == EINTR);
    return result;
}

} // namespace

bool holdRunningCopyLock(const QString &programPath)
{
    HeldLock &held = heldLock();
    const std::lock_guard<std::mutex> guard(held.mutex);
    if (held.fd >= 0)
        return true;
    const int fd = openForLock(programPath);
    if (fd < 0)
        return false;
    if (lockRetrying(fd, LOCK_SH) != 0) {
        ::close(fd);
        return false;
    }
    held.fd = fd;
    return true;
}

bool runningCopyLockedElsewhere(const QString &programPath)
{
    HeldLock &held = heldLock();
    const std::lock_guard<std::mutex> guard(held.mutex);
    if (held.fd >= 0 && sameFile(held.fd, programPath)) {
        // Our own shared lock would stand in the way of the test: it is turned into an exclusive one, which
        // only succeeds when nobody else shares it, and back.
        const bool alone = lockRetrying(held.fd, LOCK_EX | LOCK_NB) == 0;
        lockRetrying(held.fd, LOCK_SH);
        return !alone;
    }
    const int fd = openForLock(programPath);
    if (fd < 0)
        return false;
    const bool alone = lockRetrying(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return !alone;
}

} // namespace vadev
