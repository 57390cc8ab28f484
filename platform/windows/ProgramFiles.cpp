#include "platform/ProgramFiles.h"

#include "platform/windows/Win32.h"

namespace vadev {

bool userMayReplaceFile(const QString &path)
{
    const DWORD attributes = GetFileAttributesW(widePath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    }
    // The read-only attribute is what stops a writer for certain. The file's access list is not weighed here:
    // a write it refuses is reported when the replacement is made.
    return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

bool volumeRunsPrograms(const QString &)
{
    // Windows has no mount option that forbids starting programs; policies that do (AppLocker, software
    // restriction) name programs, not volumes.
    return true;
}

bool folderOpenToOthers(const QString &)
{
    // The folder's access list is not read yet; the swap program is POSIX only so far.
    return false;
}

std::optional<qint64> freeBytesForUser(const QString &folder)
{
    ULARGE_INTEGER available{};
    if (!GetDiskFreeSpaceExW(widePath(folder).c_str(), &available, nullptr, nullptr))
        return std::nullopt;
    return qint64(available.QuadPart);
}

bool holdRunningCopyLock(const QString &)
{
    // Windows keeps a running program's file from being replaced by itself.
    return true;
}

bool runningCopyLockedElsewhere(const QString &)
{
    return false;
}

} // namespace vadev
