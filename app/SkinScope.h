#pragma once

#include <QString>

namespace vadev {

// Style sheets cannot say "every widget except these", so every widget is marked when it is polished:
// skinned="true" unless its "tag" is 99. A skin's rules are then rewritten to apply only to marked
// widgets, and a widget tagged 99 keeps the plain look of the built-in skin.
inline constexpr int plainTag = 99;

// Marks every existing widget and, from then on, every new one.
void markSkinnedWidgets();
// The sheet with [skinned="true"] added to the subject of every selector.
QString scopeSkinSheet(const QString &sheet);

} // namespace vadev
