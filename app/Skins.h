#pragma once

#include <QString>

namespace vadev {

inline constexpr int skinCount = 5;

// The skin store: five style sheets applied to the whole program at once; a widget whose
// "tag" property is 99 keeps the plain look.
QString skinCaption(int index);
bool applySkin(int index);
void applyBuiltInSkin();

} // namespace vadev
