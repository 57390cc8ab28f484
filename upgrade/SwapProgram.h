#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <sys/types.h>
#include <time.h>

namespace vadev {

// The swap program's file name, the same on every system.
inline constexpr const char *swapProgramName = "Upgrader3.exe";

// The swap program as written out for one upgrade: its file inside a private folder of its own.
struct SwapProgramFile {
    QString folder; // made for it alone: mode 0700, a random name
    QString path;   // folder/Upgrader3.exe
    dev_t device = 0;
    ino_t inode = 0;
    timespec changed{}; // a file made anew under a reused inode number has another change time
};

// Writes the swap program carried inside the program (resource "UPSWAP") into a fresh private folder made
// inside parent (mkdtemp), creating the file exclusively and without following links, so nothing another
// account placed there is ever written through. Empty, with the reason in error, when it cannot.
std::optional<SwapProgramFile> writeSwapProgram(const QString &parent, QString *error = nullptr);
// A release file the upgrade has checked against the signed information file: its name beside the program
// (without ".uTMP") and the SHA-256 of its temporary file, 32 bytes.
struct VerifiedFile {
    QString name;
    QByteArray sha256;
};
// Writes the list of verified files into the swap program's private folder, where only this account can
// reach it; the swap program puts nothing else in place. False when it cannot be written.
bool writeVerifiedList(const SwapProgramFile &file, const QList<VerifiedFile> &verified);
// Whether the file at the written path is still exactly what was written, in a folder still ours alone:
// asked right before it is started.
bool swapProgramIntact(const SwapProgramFile &file);
// Removes the written file and its folder (when it could not be started).
void removeSwapProgram(const SwapProgramFile &file);
// Removes what earlier upgrades left in parent: private folders of ours with their files, and the swap
// program under its old fixed name. Links are removed as links, never followed; folders and files of
// another account are left alone.
void removeLeftSwapPrograms(const QString &parent);

} // namespace vadev
