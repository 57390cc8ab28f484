#pragma once

#include <QString>

namespace vadev {

inline constexpr int skinCount = 5;

// The skin store: five style sheets applied to the whole program at once; a widget whose
// "tag" property is 99 keeps the plain look.
QString skinCaption(int index);
// The sheet of store entry index as shipped; empty for an index outside the store.
QString skinSheet(int index);
// Loads entry index into every window; false (and nothing changed) for an index outside the store.
bool applySkin(int index);
void applyBuiltInSkin();
// The store entry in use, or -1 for the built-in skin.
int currentSkin();

} // namespace vadev
