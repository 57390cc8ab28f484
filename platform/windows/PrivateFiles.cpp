#include "platform/PrivateFiles.h"

#include "platform/Error.h"
#include "platform/windows/Win32.h"

#include <memory>
#include <vector>

#include <sddl.h>

namespace vadev {

namespace {
[[noreturn]] void failWith(DWORD error, const QString &path)
{
    throw Error(QStringLiteral("“%1”：%2").arg(path, windowsErrorText(error)));
}

struct LocalDeleter {
    void operator()(void *memory) const { LocalFree(memory); }
};

// The user this process runs as, in the string form an access list is written in ("S-1-5-21-…"); empty with
// the reason in error when the system will not say.
std::wstring currentUserSid(DWORD &error)
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        error = GetLastError();
        return {};
    }
    const Handle owned(token);
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    wchar_t *text = nullptr;
    if (size == 0 || !GetTokenInformation(token, TokenUser, buffer.data(), size, &size) ||
        !ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER *>(buffer.data())->User.Sid, &text)) {
        error = GetLastError();
        return {};
    }
    const std::unique_ptr<wchar_t, LocalDeleter> held(text);
    return text;
}
} // namespace

bool createPrivateFile(const QString &path)
{
    // A protected access list (the folder's inherited entries are dropped) that lets in this user and the
    // system account, which backs files up; that is what mode 0600 says on POSIX.
    DWORD error = ERROR_SUCCESS;
    const std::wstring user = currentUserSid(error);
    if (user.empty())
        failWith(error, path);
    const std::wstring rules = L"D:P(A;;FA;;;" + user + L")(A;;FA;;;SY)";
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(rules.c_str(), SDDL_REVISION_1, &descriptor, nullptr))
        failWith(GetLastError(), path);
    const std::unique_ptr<void, LocalDeleter> heldDescriptor(descriptor);
    SECURITY_ATTRIBUTES attributes{};
    attributes.nLength = sizeof attributes;
    attributes.lpSecurityDescriptor = descriptor;
    attributes.bInheritHandle = FALSE;
    // CREATE_NEW fails on any name already there, a link or junction included, so nothing is followed.
    const Handle file(
        CreateFileW(widePath(path).c_str(), GENERIC_WRITE, 0, &attributes, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.valid())
        return true;
    error = GetLastError();
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)
        return false;
    failWith(error, path);
}

std::optional<QByteArray> readPrivateFile(const QString &path)
{
    // The file's access list, set when it was made, keeps others out; a link is refused, never followed.
    const Handle file(CreateFileW(widePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.valid()) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return std::nullopt;
        failWith(error, path);
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(file.get(), &information))
        failWith(GetLastError(), path);
    if (information.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))
        throw Error(QStringLiteral("“%1”不是只有本人可以读写的文件，没有读取").arg(path));
    QByteArray content;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr) && got > 0)
        content.append(buffer, static_cast<qsizetype>(got));
    return content;
}

bool sameFile(const QString &first, const QString &second)
{
    // The volume's serial number and the file's index name a file whatever path or link reaches it.
    const auto identity = [](const QString &path, BY_HANDLE_FILE_INFORMATION &information) {
        const Handle file(CreateFileW(widePath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        return file.valid() && GetFileInformationByHandle(file.get(), &information);
    };
    BY_HANDLE_FILE_INFORMATION a{};
    BY_HANDLE_FILE_INFORMATION b{};
    return identity(first, a) && identity(second, b) && a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

void syncFile(const QString &path)
{
    // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself, never what it points to.
    const Handle file(CreateFileW(widePath(path).c_str(), GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.valid() || !FlushFileBuffers(file.get()))
        failWith(GetLastError(), path);
}

void syncFolderOf(const QString &)
{
    // Nothing to do: NTFS journals its folders, and every rename here is made with MOVEFILE_WRITE_THROUGH,
    // which returns only once the new name is on disk.
}

void renameDurably(const QString &from, const QString &to)
{
    // Unlike rename() on POSIX, MoveFileEx replaces an existing file only when asked to.
    const DWORD flags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
    if (!MoveFileExW(widePath(from).c_str(), widePath(to).c_str(), flags))
        failWith(GetLastError(), to);
}

void renameNoReplace(const QString &from, const QString &to)
{
    // Without MOVEFILE_REPLACE_EXISTING the move fails when anything has the name to, in one step.
    if (!MoveFileExW(widePath(from).c_str(), widePath(to).c_str(), MOVEFILE_WRITE_THROUGH))
        failWith(GetLastError(), to);
}

QFileDevice::Permissions newFilePermissions()
{
    // Qt maps these to the absence of the read-only attribute; who else may read is the access list's business.
    return QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser;
}

} // namespace vadev
