#include "Swap.h"

#include "Process.h"
#include "SwapFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace upswap {

namespace {

const std::string temporarySuffix = handOverSuffix;

bool endsWith(const std::string &text, const std::string &end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A regular file itself, never what a link points to.
bool isRegularFile(const std::string &path, struct stat *info = nullptr)
{
    struct stat local {};
    struct stat &s = info ? *info : local;
    return ::lstat(path.c_str(), &s) == 0 && S_ISREG(s.st_mode);
}

// The temporary files of the verified list that are still exactly what the program verified, in its order.
std::vector<std::string> temporaryFiles(const std::string &folder, const std::vector<VerifiedEntry> &verified,
                                        std::ostream &log)
{
    std::vector<std::string> names;
    for (const VerifiedEntry &entry : verified) {
        const std::string name = entry.name + temporarySuffix;
        if (matchesVerified(folder + name, entry, log))
            names.push_back(name);
    }
    return names;
}

// The mode the file put in target's place gets: that of the file it replaces (a helper keeps its run bits,
// a private file stays private); for a new file, the mode a new file gets in that folder, a program's
// with run bits.
mode_t modeFor(const std::string &target, bool program)
{
    struct stat info {};
    if (isRegularFile(target, &info))
        return info.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return (program ? 0777 : 0666) & ~mask;
}

// Through the file's own descriptor, so a link put in its place is never followed.
void giveMode(const std::string &path, mode_t mode)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
        ::fchmod(fd, mode);
    ::close(fd);
}

void syncFolder(const std::string &folder)
{
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

int run(const Request &request, const std::vector<VerifiedEntry> &verified, std::chrono::milliseconds waitLimit,
        std::ostream &log)
{
    std::string programPath = request.programPath;
    const std::string folder = folderOf(programPath);
    const std::string programName = nameOf(programPath);
    const std::vector<std::string> params = splitParams(request.params);

    // The program has to end before its files are replaced; a program that does not end within the
    // bound keeps its old files, and the new ones wait for the next upgrade.
    struct stat installed {};
    if (::stat(programPath.c_str(), &installed) == 0 && S_ISREG(installed.st_mode) &&
        !waitUntilFree(programPath, waitLimit)) {
        log << "Upgrader3: " << programPath << " is still in use; nothing was replaced.\n";
        if (!isRunBySomeProcess(programPath))
            start(programPath, params);
        return 1;
    }

    // Another account could have put files under our names in a folder it may write to.
    if (folderOpenToOthers(folder)) {
        log << "Upgrader3: other users may change the files in " << folder << "; nothing was replaced.\n";
        start(programPath, params);
        return 1;
    }
    const std::vector<std::string> files = temporaryFiles(folder, verified, log);

    // A temporary file named after the program is its new version; then no other executable is.
    bool decided =
        !request.setup && std::find(files.begin(), files.end(), programName + temporarySuffix) != files.end();
    std::string savedPath;
    bool setupChosen = false;
    for (const std::string &file : files) {
        std::string name = file.substr(0, file.size() - temporarySuffix.size());
        if (!decided && endsWith(name, "exe")) {
            if (!request.setup) {
                name = programName;
                decided = true;
            } else if (name != programName) {
                savedPath = programPath;
                programPath = folder + name;
                setupChosen = true;
                decided = true;
            }
        }
        const std::string source = folder + file;
        const std::string target = folder + name;
        giveMode(source, modeFor(target, target == programPath || target == request.programPath));
        // One rename: the old file stays whole until the new one takes its name.
        if (::rename(source.c_str(), target.c_str()) != 0)
            log << "Upgrader3: cannot put " << source << " in place: " << std::strerror(errno) << "\n";
    }
    syncFolder(folder);

    const pid_t started = start(programPath, params);
    if (started < 0)
        log << "Upgrader3: cannot start " << programPath << "\n";
    if (!setupChosen)
        return 0;

    // The setup program has ended once its file is free again; then it goes and the program starts.
    if (waitUntilFree(programPath, waitLimit, started))
        ::unlink(programPath.c_str());
    else
        log << "Upgrader3: " << programPath << " is still in use; it was left in place.\n";
    if (start(savedPath, params) < 0)
        log << "Upgrader3: cannot start " << savedPath << "\n";
    return 0;
}

} // namespace upswap
