#pragma once

#include <QString>

namespace vadev {

// Messages of the upgrade client beyond its table of texts: situations the table has no words for. They
// follow the language in force (Chinese for both Chinese languages, English for every other).
QString programFolderNotWritableText(const QString &folder);
QString swapProgramNotStartedText();
QString programFileNotReplaceableText(const QString &programPath);
QString programRunningElsewhereText(const QString &programPath);
QString programFolderOpenToOthersText(const QString &folder);
// The signed information file: past its expiry, or made for another program or system.
QString infoFileOutOfDateText();
QString infoFileForOtherProgramText();
// Why a release file did not arrive, when the server is not to blame for it.
QString diskFullText(const QString &folder);
QString releaseFileTooLargeText(const QString &name);
QString releaseFileOverCapText(const QString &name);
QString downloadTooSlowText(const QString &name);
// The password window's note: where the password goes, and that it goes encrypted.
QString passwordGoesOnlyToText(const QString &host);

} // namespace vadev
