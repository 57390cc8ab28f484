#pragma once

#include <QString>

namespace vadev {

// The swap program's file name, the same on every system.
inline constexpr const char *swapProgramName = "Upgrader3.exe";

// Writes the swap program carried inside the program (resource "UPSWAP") as folder/Upgrader3.exe,
// replacing a file of that name, with the run bits set. Returns the file's path, or an empty text
// with the reason in error when it cannot be written.
QString writeSwapProgram(const QString &folder, QString *error = nullptr);

} // namespace vadev
