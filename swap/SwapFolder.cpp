#include "SwapFolder.h"

#include "CommandLine.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>

namespace upswap {

void removeOwnFolder()
{
    char buffer[PATH_MAX] = {};
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0)
        return;
    const std::string self(buffer, std::size_t(length));
    std::string folder = folderOf(self);
    if (folder.size() < 2)
        return;
    folder.pop_back();
    if (nameOf(folder).rfind(swapFolderPrefix, 0) != 0)
        return;
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() ||
        (info.st_mode & 07777) != 0700)
        return;
    ::unlink(self.c_str());
    ::rmdir(folder.c_str());
}

} // namespace upswap
