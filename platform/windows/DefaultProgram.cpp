#include "platform/DefaultProgram.h"

#include <vector>

#include <windows.h>

// Its declarations use the types windows.h defines.
#include <shlwapi.h>

namespace vadev {

namespace {
// The command of one verb of the extension's file type (nullptr: the type's default verb), or empty.
QString commandOf(const std::wstring &extension, const wchar_t *verb)
{
    DWORD length = 0;
    // The first call asks for the length (with the closing zero), the second fills the text.
    if (AssocQueryStringW(ASSOCF_NOTRUNCATE, ASSOCSTR_COMMAND, extension.c_str(), verb, nullptr, &length) != S_FALSE ||
        length == 0)
        return {};
    std::vector<wchar_t> command(length);
    if (FAILED(
            AssocQueryStringW(ASSOCF_NOTRUNCATE, ASSOCSTR_COMMAND, extension.c_str(), verb, command.data(), &length)))
        return {};
    return QString::fromWCharArray(command.data());
}
} // namespace

QString defaultOpenCommand(const QString &extension)
{
    // The shell follows the extension to its file type and that type's "shell\<verb>\command" key; "open"
    // first, then whichever verb the type names as its default.
    const std::wstring key = extension.toStdWString();
    const QString open = commandOf(key, L"open");
    return open.isEmpty() ? commandOf(key, nullptr) : open;
}

} // namespace vadev
