#include "Swap.h"

#include "Process.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace swap {

namespace {

const std::string temporarySuffix = ".uTMP";

bool endsWith(const std::string &text, const std::string &end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool isRegularFile(const std::string &path, struct stat *info = nullptr)
{
    struct stat local {};
    struct stat &s = info ? *info : local;
    return ::stat(path.c_str(), &s) == 0 && S_ISREG(s.st_mode);
}

// The temporary files in the order the directory lists them.
std::vector<std::string> temporaryFiles(const std::string &folder)
{
    std::vector<std::string> names;
    DIR *dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return names;
    while (const dirent *entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() > temporarySuffix.size() && endsWith(name, temporarySuffix) && isRegularFile(folder + name))
            names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

// The run bits of the file a program replaces; without one, those a new file would get.
mode_t runBitsOf(const std::string &path)
{
    struct stat info {};
    if (isRegularFile(path, &info))
        return info.st_mode & 0111;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0111 & ~mask;
}

void giveRunBits(const std::string &path, mode_t runBits)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0)
        ::chmod(path.c_str(), (info.st_mode & 07777 & ~mode_t(0111)) | runBits);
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

int run(const Request &request, std::chrono::milliseconds waitLimit, std::ostream &log)
{
    std::string programPath = request.programPath;
    const std::string folder = folderOf(programPath);
    const std::string programName = nameOf(programPath);
    const mode_t programRunBits = runBitsOf(programPath);
    const std::vector<std::string> params = splitParams(request.params);

    // The program has to end before its files are replaced; a program that does not end within the
    // bound keeps its old files, and the new ones wait for the next upgrade.
    if (isRegularFile(programPath) && !waitUntilFree(programPath, waitLimit)) {
        log << "Upgrader3: " << programPath << " is still in use; nothing was replaced.\n";
        if (!isRunBySomeProcess(programPath))
            start(programPath, params);
        return 1;
    }

    // A temporary file named after the program is its new version; then no other executable is.
    bool decided = !request.setup && isRegularFile(folder + programName + temporarySuffix);
    std::string savedPath;
    bool setupChosen = false;
    for (const std::string &file : temporaryFiles(folder)) {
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
        if (target == programPath || target == request.programPath)
            giveRunBits(source, programRunBits);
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

} // namespace swap
