/*
 * Writes the upgrade helper carried as a Qt resource into a new private folder under a given
 * parent, and records the written file's device, inode and change time, so that swapProgramIntact
 * can later confirm that the very same file, with the same bytes, is still there.
 * writeVerifiedList adds a list of SHA-256 digests and names to that folder, while
 * removeSwapProgram and removeLeftSwapPrograms empty and delete such folders. The record returned
 * by writeSwapProgram is what the other functions take. Folders are only written into or emptied
 * when owned by the effective user with mode exactly 0700.
 */
#include "upgrade/SwapProgram.h"

#include "swap/SwapFolder.h"

#include <QDir>
#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

// The swap program's resource lives in its own generated file; naming its initialiser here keeps
// the linker from dropping it out of the static library.
static void initSwapResource()
{
    Q_INIT_RESOURCE(upswap);
}

namespace vadev {

namespace {

// An empty array means the resource could not be opened.
QByteArray swapImage()
{
    initSwapResource();
    QFile image(QStringLiteral(":/UPSWAP/UPSWAP"));
    return image.open(QIODevice::ReadOnly) ? image.readAll() : QByteArray();
}

// Owns one descriptor and closes it on destruction unless it is negative; copying is disabled so
// no descriptor is closed twice.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    // Marks itself empty before closing, so the destructor will not close again, and reports
    // whether close() succeeded, since a write can still fail there.
    bool close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

// Keeps writing after short writes and retries on EINTR; any other error, or a write of zero
// bytes, fails. For 10 bytes written as 6 and then 4, the second call starts at offset 6.
bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

bool ownedPrivateFolder(const struct stat &info)
{
    // All mode bits, setuid, setgid and sticky included, must be exactly 0700, so 0755 or 01700
    // fails.
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 07777) == 0700;
}

QString systemError()
{
    // errno must be read before any other call can change it.
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Every entry of a folder of ours, removed as it is: a link as a link, a sub-folder not at all.
void emptyFolder(int folder)
{
    // A duplicate is listed because closedir() also closes the descriptor fdopendir() took, which
    // leaves the caller's own descriptor open. Failed unlinks are ignored.
    const int listing = ::dup(folder);
    if (listing < 0)
        return;
    DIR *dir = ::fdopendir(listing);
    if (!dir) {
        ::close(listing);
        return;
    }
    while (const dirent *entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            ::unlinkat(folder, entry->d_name, 0);
    }
    ::closedir(dir);
}

} // namespace

std::optional<SwapProgramFile> writeSwapProgram(const QString &parent, QString *error)
{
    auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return std::optional<SwapProgramFile>();
    };
    const QByteArray image = swapImage();
    if (image.isEmpty())
        return fail(QStringLiteral("程序中没有升级助手。"));

    // mkdtemp replaces the six Xs in place and creates the folder with mode 0700, failing rather
    // than reusing an existing name.
    QByteArray folder = QFile::encodeName(QDir(parent).filePath(QLatin1String(upswap::swapFolderPrefix))) + "XXXXXX";
    if (!::mkdtemp(folder.data()))
        return fail(systemError());
    SwapProgramFile file;
    file.folder = QFile::decodeName(folder);
    file.path = QDir(file.folder).filePath(QLatin1String(swapProgramName));

    // The helper is created through the folder's descriptor and exclusively, so it cannot reuse an
    // existing file; a folder that did not open gives -1 here and fails below.
    const Descriptor dir(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    Descriptor out(
        dir.valid() ? ::openat(dir.get(), swapProgramName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700)
                    : -1);
    // fstat comes after fchmod: the change time recorded below must be the one left by the last
    // change, or swapProgramIntact would find a mismatch.
    struct stat written {};
    // The mode is set on the descriptor: the umask must not take the owner's run bit.
    const bool ok = out.valid() && writeAll(out.get(), image) && ::fchmod(out.get(), 0700) == 0 &&
                    ::fstat(out.get(), &written) == 0;
    // Closed before it is started: a file still open for writing cannot be run.
    const bool closed = out.valid() && out.close();
    if (!ok || !closed) {
        // The reason is read before removal, whose calls would overwrite errno.
        const QString reason = systemError();
        removeSwapProgram(file);
        return fail(reason);
    }
    file.device = written.st_dev;
    file.inode = written.st_ino;
    file.changed = written.st_ctim;
    return file;
}

// One line per file: the hex digest, a space, the encoded name and a newline; an empty list gives
// an empty file.
bool writeVerifiedList(const SwapProgramFile &file, const QList<VerifiedFile> &verified)
{
    QByteArray list;
    for (const VerifiedFile &entry : verified)
        list += entry.sha256.toHex() + ' ' + QFile::encodeName(entry.name) + '\n';
    const Descriptor dir(
        ::open(QFile::encodeName(file.folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    // The folder is checked again before writing, and O_EXCL below makes a second list in the same
    // folder fail.
    if (!dir.valid() || ::fstat(dir.get(), &info) != 0 || !ownedPrivateFolder(info))
        return false;
    Descriptor out(
        ::openat(dir.get(), upswap::verifiedListName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    return out.valid() && writeAll(out.get(), list) && out.close();
}

bool swapProgramIntact(const SwapProgramFile &file)
{
    struct stat folder {};
    // lstat is used so that a link put in place of the folder fails the check.
    if (::lstat(QFile::encodeName(file.folder).constData(), &folder) != 0 || !ownedPrivateFolder(folder))
        return false;
    const Descriptor in(::open(QFile::encodeName(file.path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    // The file must be the recorded one down to the nanosecond of its change time, owned by us,
    // writable by no group or other user, and have no second hard link.
    if (!in.valid() || ::fstat(in.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_dev != file.device ||
        info.st_ino != file.inode || info.st_ctim.tv_sec != file.changed.tv_sec ||
        info.st_ctim.tv_nsec != file.changed.tv_nsec || info.st_uid != ::geteuid() || (info.st_mode & 0022) != 0 ||
        info.st_nlink != 1)
        return false;
    // The same file, and still the same bytes.
    const QByteArray image = swapImage();
    // The size is compared first, then the whole file is read; reaching the end early fails rather
    // than comparing partial content.
    if (info.st_size != image.size())
        return false;
    QByteArray content(image.size(), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < content.size()) {
        const ssize_t read = ::read(in.get(), content.data() + done, size_t(content.size() - done));
        if (read < 0 && errno == EINTR)
            continue;
        if (read <= 0)
            return false;
        done += read;
    }
    return content == image;
}

void removeSwapProgram(const SwapProgramFile &file)
{
    const QByteArray folder = QFile::encodeName(file.folder);
    const Descriptor dir(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    // Folders that fail the ownership check are left untouched; rmdir fails quietly if anything,
    // such as a sub-folder, remains.
    if (!dir.valid() || ::fstat(dir.get(), &info) != 0 || !ownedPrivateFolder(info))
        return;
    emptyFolder(dir.get());
    ::rmdir(folder.constData());
}

void removeLeftSwapPrograms(const QString &parent)
{
    const Descriptor dir(::open(QFile::encodeName(parent).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid())
        return;
    const int listing = ::dup(dir.get());
    DIR *entries = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (!entries) {
        if (listing >= 0)
            ::close(listing);
        return;
    }
    // Only names beginning with the prefix are treated as helper folders, opened without following
    // links and checked the same way removeSwapProgram checks its folder.
    const std::size_t prefix = std::strlen(upswap::swapFolderPrefix);
    while (const dirent *entry = ::readdir(entries)) {
        const char *name = entry->d_name;
        struct stat info {};
        if (std::strcmp(name, swapProgramName) == 0) {
            // The old fixed name: only a plain file of ours.
            if (::fstatat(dir.get(), name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode) &&
                info.st_uid == ::geteuid())
                ::unlinkat(dir.get(), name, 0);
            continue;
        }
        if (std::strncmp(name, upswap::swapFolderPrefix, prefix) != 0)
            continue;
        const Descriptor folder(::openat(dir.get(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!folder.valid() || ::fstat(folder.get(), &info) != 0 || !ownedPrivateFolder(info))
            continue;
        emptyFolder(folder.get());
        ::unlinkat(dir.get(), name, AT_REMOVEDIR);
    }
    ::closedir(entries);
}

} // namespace vadev
