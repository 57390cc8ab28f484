#pragma once

#include <QString>

#include <string>

#include <windows.h>

// What every Windows half of the platform layer needs: paths in the form the W calls take, the system's own
// text for an error, and handles that close on every way out.
namespace vadev {

// Native separators, UTF-16 (wchar_t is 16 bits on Windows).
std::wstring widePath(const QString &path);

// The system's text for a GetLastError() code, in the user's language, without the trailing line break.
QString windowsErrorText(DWORD error);

class Handle {
public:
    explicit Handle(HANDLE handle) : m_handle(handle) {}
    ~Handle()
    {
        if (valid())
            CloseHandle(m_handle);
    }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    HANDLE get() const { return m_handle; }
    bool valid() const { return m_handle != INVALID_HANDLE_VALUE && m_handle != nullptr; }

private:
    HANDLE m_handle;
};

} // namespace vadev
