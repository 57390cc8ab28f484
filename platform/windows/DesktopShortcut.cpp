#include "platform/DesktopShortcut.h"

#include "platform/windows/Win32.h"

#include <memory>

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

namespace vadev {

namespace {
struct Releaser {
    void operator()(IUnknown *object) const { object->Release(); }
};
template <typename Interface> using ComPointer = std::unique_ptr<Interface, Releaser>;

// The user's desktop folder (what CSIDL_DESKTOPDIRECTORY names), made when it is missing; empty when the
// system cannot say.
QString desktopFolder()
{
    PWSTR path = nullptr;
    if (FAILED(SHGetKnownFolderPath(FOLDERID_Desktop, KF_FLAG_CREATE, nullptr, &path)))
        return {};
    const QString folder = QString::fromWCharArray(path);
    CoTaskMemFree(path);
    return folder;
}

bool saveLink(const DesktopShortcut &shortcut)
{
    const QString folder = desktopFolder();
    if (folder.isEmpty())
        return false;
    IShellLinkW *created = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void **>(&created))))
        return false;
    const ComPointer<IShellLinkW> link(created);
    const std::wstring program = widePath(shortcut.program);
    const std::wstring description = shortcut.name.toStdWString();
    // The program file carries its icon as its first icon resource.
    if (FAILED(link->SetPath(program.c_str())) ||
        FAILED(link->SetWorkingDirectory(widePath(shortcut.workingDirectory).c_str())) ||
        FAILED(link->SetDescription(description.c_str())) || FAILED(link->SetIconLocation(program.c_str(), 0)))
        return false;
    IPersistFile *persist = nullptr;
    if (FAILED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void **>(&persist))))
        return false;
    const ComPointer<IPersistFile> file(persist);
    // Save replaces a file of that name.
    const std::wstring path = widePath(folder + QLatin1Char('/') + shortcut.name + QStringLiteral(".lnk"));
    return SUCCEEDED(file->Save(path.c_str(), TRUE));
}
} // namespace

bool writeDesktopShortcut(const DesktopShortcut &shortcut)
{
    // The window thread has COM already (Qt starts OLE there): asking again is answered S_FALSE, which must
    // be balanced like S_OK; a thread in the other apartment model (RPC_E_CHANGED_MODE) must not be.
    const HRESULT started = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const bool ok = saveLink(shortcut);
    if (SUCCEEDED(started))
        CoUninitialize();
    return ok;
}

} // namespace vadev
