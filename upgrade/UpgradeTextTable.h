#pragma once

namespace vadev::detail {

// The upgrade client's texts: [language number - 1][slot], UTF-8.
extern const char *const upgradeTextTable[25][31];

} // namespace vadev::detail
