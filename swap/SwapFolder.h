#pragma once

namespace upswap {

// The swap program is written into a fresh private folder of this name plus six random characters, and
// removes itself and that folder when it has done its work.
inline constexpr const char *swapFolderPrefix = ".vadev-swap-";

// Removes the running swap program's own file and its folder, when that folder is one of ours: named as
// above, a real folder (not a link), owned by this user and open to nobody else.
void removeOwnFolder();

} // namespace upswap
