/*
 * Converts Qt paths into the wide, native-separator form that Windows calls take, and turns error
 * codes into the system's message text.
 */
#include "platform/windows/Win32.h"

#include <QDir>

namespace vadev {

std::wstring widePath(const QString &path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

QString windowsErrorText(DWORD error)
{
    wchar_t *text = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    // Without system text, the bare code is shown instead. The buffer that FormatMessageW
    // allocated is freed with LocalFree once it has been copied.
    if (length == 0 || !text)
        return QStringLiteral("Windows error %1").arg(error);
    const QString message = QString::fromWCharArray(text, int(length)).trimmed();
    LocalFree(text);
    return message;
}

} // namespace vadev
