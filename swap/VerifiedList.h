#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace upswap {

// One file the program verified: its name beside the program and the SHA-256 of its ".uTMP" file (32 bytes).
struct VerifiedEntry {
    std::string name;
    std::string sha256;
};

// The list as the program wrote it (see SwapFolder.h); lines that do not read as an entry, and names that
// could leave the folder, are left out.
std::vector<VerifiedEntry> parseVerifiedList(const std::string &text);
// The list beside the running swap program in its own private folder; empty when there is none.
std::vector<VerifiedEntry> readOwnVerifiedList();

// Whether the file at path is one to put in place: a regular file itself (no link), owned by this user, with
// one name only, and exactly the recorded SHA-256, read through the very descriptor that was checked.
bool matchesVerified(const std::string &path, const VerifiedEntry &entry, std::ostream &log);

// Whether others than the folder's owner may change the folder's entries; then nothing found there is trusted.
bool folderOpenToOthers(const std::string &folder);

} // namespace upswap
