#pragma once

namespace vadev {

// Hints appear as soon as the pointer rests on a control.
void useInstantHints();
// Every date box of the program shows and reads yyyy-mm-dd.
void useProgramDateFormat();
// The skin stored as "skin" ("0" to "4"); anything else keeps the built-in skin.
void restoreStoredSkin();

} // namespace vadev
