/*
 * Creates files only their owner may read and write, reads such files back after checking that
 * they really are private, and makes file contents and renames survive a crash. Failures become
 * Error exceptions that carry the path and the system's text for errno, through failWith.
 * syncDescriptor closes whatever descriptor it is given, whether the sync succeeds or not, so
 * syncFile and syncFolderOf need no cleanup of their own. renameDurably and renameNoReplace both
 * sync the target's folder after the name changes, so that the new directory entry reaches the
 * disk.
 */
#include "platform/PrivateFiles.h"

#include "platform/Error.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vadev {

namespace {
QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

[[noreturn]] void failWith(int error, const QString &path)
{
    throw Error(QStringLiteral("“%1”：%2").arg(path, systemErrorText(error)));
}

void syncDescriptor(int fd, const QString &path)
{
    // Some file systems cannot sync a folder; that is no reason to fail a copy that is otherwise whole.
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) {
        const int error = errno;
        ::close(fd);
        failWith(error, path);
    }
    ::close(fd);
}
} // namespace

bool createPrivateFile(const QString &path)
{
    // O_CREAT with O_EXCL fails on any existing name, a symlink included, so a file made here is
    // always new, with mode 0600 narrowed by the umask. False is returned only when the name
    // already exists.
    const int fd = ::open(native(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    if (errno != EEXIST)
        failWith(errno, path);
    return false;
}

std::optional<QByteArray> readPrivateFile(const QString &path)
{
    // O_NONBLOCK keeps open from hanging on a FIFO placed at the path, and the fstat check below
    // then refuses it as not a regular file.
    const int fd = ::open(native(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT)
            return std::nullopt;
        failWith(errno, path);
    }
    struct stat status {};
    // The file must be a regular file owned by the effective user, with no group or other bits
    // set. For example, mode 0640 gives 0640 & 077 = 040, so it is refused.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid() ||
        (status.st_mode & 077) != 0) {
        ::close(fd);
        throw Error(QStringLiteral("“%1”不是只有本人可以读写的文件，没有读取").arg(path));
    }
    QByteArray content;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // A read interrupted by a signal is retried rather than reported.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            const int error = errno;
            ::close(fd);
            failWith(error, path);
        }
        if (got == 0)
            break;
        content.append(buffer, static_cast<qsizetype>(got));
    }
    ::close(fd);
    return content;
}

bool sameFile(const QString &first, const QString &second)
{
    struct stat a {};
    struct stat b {};
    // Two paths name the same file when their device and inode match, so hard links and symlinks
    // (stat follows them) compare equal. If either stat fails, the answer is false.
    return ::stat(native(first).constData(), &a) == 0 && ::stat(native(second).constData(), &b) == 0 &&
           a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void syncFile(const QString &path)
{
    const int fd = ::open(native(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        failWith(errno, path);
    syncDescriptor(fd, path);
}

void syncFolderOf(const QString &path)
{
    const QString folder = QFileInfo(path).absolutePath();
    const int fd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        failWith(errno, folder);
    syncDescriptor(fd, folder);
}

void renameDurably(const QString &from, const QString &to)
{
    // rename replaces an existing target in one step, and the folder sync afterwards makes the new
    // entry durable.
    if (::rename(native(from).constData(), native(to).constData()) != 0)
        failWith(errno, to);
    syncFolderOf(to);
}

void renameNoReplace(const QString &from, const QString &to)
{
    // A hard link is made only where no name is: what another process put at to in the meantime stays.
    if (::link(native(from).constData(), native(to).constData()) != 0)
        failWith(errno, to);
    ::unlink(native(from).constData());
    // Until from is unlinked, the file has both names. The folder sync then makes the name to
    // durable.
    syncFolderOf(to);
}

QFileDevice::Permissions newFilePermissions()
{
    // umask can only be read by setting it; the lock keeps two readers from leaving 0 behind.
    static std::mutex lock;
    mode_t mask = 0;
    {
        const std::lock_guard<std::mutex> hold(lock);
        // umask returns the previous mask while setting 077, and the second call puts it back.
        mask = ::umask(077);
        ::umask(mask);
    }
    // For example, a mask of 022 gives 0666 & ~022 = 0644: the owner can read and write, and the
    // group and others can read.
    const mode_t mode = 0666 & ~mask;
    QFileDevice::Permissions permissions;
    const std::pair<mode_t, QFileDevice::Permission> bits[] = {
        {S_IRUSR, QFileDevice::ReadOwner},  {S_IWUSR, QFileDevice::WriteOwner}, {S_IRGRP, QFileDevice::ReadGroup},
        {S_IWGRP, QFileDevice::WriteGroup}, {S_IROTH, QFileDevice::ReadOther},  {S_IWOTH, QFileDevice::WriteOther}};
    for (const auto &[bit, permission] : bits)
        if (mode & bit)
            permissions |= permission;
    // Qt reports the owner's bits for the user as well.
    if (mode & S_IRUSR)
        permissions |= QFileDevice::ReadUser;
    if (mode & S_IWUSR)
        permissions |= QFileDevice::WriteUser;
    return permissions;
}

} // namespace vadev
