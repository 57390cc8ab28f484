/*
 * Finds the running swap program's folder through /proc/self/exe and accepts it only when it is
 * named with the swap prefix, is a real folder of this user and has mode 0700. Removal relies on
 * that check, then unlinks the program file and the verified list before rmdir, which succeeds
 * only on an empty folder.
 */
#include "SwapFolder.h"

#include "CommandLine.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>

namespace upswap {

namespace {

std::string ownPath()
{
    char buffer[PATH_MAX] = {};
    // readlink writes no terminator, so the returned length alone bounds the string; zero or
    // failure gives an empty path.
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return length <= 0 ? std::string() : std::string(buffer, std::size_t(length));
}

} // namespace

std::string ownFolder()
{
    std::string folder = folderOf(ownPath());
    if (folder.size() < 2)
        return {};
    // Drops the trailing separator so that nameOf and lstat see the folder itself.
    folder.pop_back();
    if (nameOf(folder).rfind(swapFolderPrefix, 0) != 0)
        return {};
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() ||
        (info.st_mode & 07777) != 0700)
        return {};
    return folder + "/";
}

void removeOwnFolder()
{
    const std::string folder = ownFolder();
    if (folder.empty())
        return;
    ::unlink(ownPath().c_str());
    ::unlink((folder + verifiedListName).c_str());
    ::rmdir(folder.c_str());
}

} // namespace upswap
