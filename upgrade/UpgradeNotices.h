#pragma once

#include <QString>

namespace vadev {

// Messages of the upgrade client beyond its table of texts: situations the table has no words for. They
// follow the language in force (Chinese for both Chinese languages, English for every other).
QString programFolderNotWritableText(const QString &folder);
QString swapProgramNotStartedText();
QString programFileNotReplaceableText(const QString &programPath);
QString programRunningElsewhereText(const QString &programPath);

} // namespace vadev
