#pragma once

#include <string>

namespace upswap {

// The swap program is written into a fresh private folder of this name plus six random characters, and
// removes itself and that folder when it has done its work.
inline constexpr const char *swapFolderPrefix = ".vadev-swap-";

// The list of verified files the program leaves beside the swap program in that folder: one line per file,
// the SHA-256 of its ".uTMP" file in 64 lower-case hex digits, a blank, and its name beside the program.
inline constexpr const char *verifiedListName = "verified.list";

// The running swap program's own folder (ending in "/") when it is one of ours, as removeOwnFolder requires;
// empty otherwise.
std::string ownFolder();

// The suffix of a downloaded upgrade file waiting beside the file it replaces: the upgrader writes them, the swap
// program puts them in place.
inline constexpr const char *handOverSuffix = ".uTMP";

// Removes the running swap program's own file and its folder, when that folder is one of ours: named as
// above, a real folder (not a link), owned by this user and open to nobody else.
void removeOwnFolder();

} // namespace upswap
