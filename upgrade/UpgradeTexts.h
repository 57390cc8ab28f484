#pragma once

#include <QLocale>
#include <QString>
#include <QVariantList>

#include <optional>

class QWidget;

namespace vadev {

// Languages of the upgrade client's texts; the value is the language number in the text table.
enum TupSelfUpgraderLanguage : int {
    wlAuto = 0,
    wlEnglish,
    wlRussian,
    wlGerman,
    wlFrench,
    wlSpanish,
    wlPortuguese,
    wlPortugueseBrazilian,
    wlItalian,
    wlDutch,
    wlDanish,
    wlSwedish,
    wlFinnish,
    wlEstonian,
    wlUkrainian,
    wlCzech,
    wlHungarian,
    wlRomanian,
    wlCatalan,
    wlBasque,
    wlAfrikaans,
    wlChineseTraditional,
    wlChineseSimplified,
    wlIndonesian,
    wlMalay,
    wlIcelandic,
};

inline constexpr int upgradeLanguageCount = 25;
inline constexpr int upgradeSlotCount = 31;
// The slots of the text table by what they hold; every language keeps them in this order.
enum UpgradeTextSlot : int {
    wizardCaptionText,
    downloadingFilesText,
    upgradeCompletedText,
    currentFileText,
    allFilesText,
    downloadingFromText,
    fileSizeText,
    transferRateText,
    timeLeftText,
    downloadingCountText,
    completionNoteText,
    enterPasswordText,
    userNameText,
    passwordText,
    yesButtonText,
    noButtonText,
    okButtonText,
    cancelButtonText,
    nextButtonText,
    laterButtonText,
    warningCaptionText,
    errorCaptionText,
    preparingText,
    upgradeQuestionText,
    noNewerVersionText,
    infoFileMissingText,
    hostUnreachableText,
    abortQuestionText,
    fileMissingQuestionText,
    passwordProtectedText,
    connectionLostText,
};
static_assert(connectionLostText + 1 == upgradeSlotCount);
inline constexpr int upgradeTextFirstId = 41000; // slot s of language n: 41000 + 50 * (n - 1) + s
inline constexpr int upgradeTextBlock = 50;
inline constexpr int upgradeMarkId = 40999; // "SelfUpgrader", the progress window's corner text

// The system language as the Windows numbering has it: primary language in the low 10 bits, the
// sublanguage above them (zh_CN -> 4/2, zh_TW -> 4/1, pt_BR -> 22/1, de -> 7/1).
struct SystemLanguageId {
    int primary = 0;
    int sub = 0;
    int id() const { return (sub << 10) | primary; }
};
SystemLanguageId systemLanguageId(const QLocale &locale);

// The locale the upgrade client takes as the system's (language choice, decimal separator).
// Tests set their own; std::nullopt goes back to QLocale::system().
QLocale upgradeSystemLocale();
void setUpgradeSystemLocale(std::optional<QLocale> locale);

// The wlAuto choice for a Windows language identifier.
TupSelfUpgraderLanguage languageForSystemId(int languageId);

// Makes the language the one in force for every upgrader window; wlAuto picks the system's.
// Returns the language number now in force.
TupSelfUpgraderLanguage SelectLanguage(TupSelfUpgraderLanguage language);
TupSelfUpgraderLanguage upgradeLanguage();
int upgradeTextBase();

// A text by its identifier (40999 or a slot of a language); empty for an identifier that holds none.
QString upgradeTextById(int id);
// The slot's text in the language in force, exactly as in the table (\r, \n and "&" included).
QString UpgradeText(int slot);
QString upgradeTextIn(TupSelfUpgraderLanguage language, int slot);
// The slot's text with its placeholders filled in order: %s text, %d integer, %.2d at least two digits,
// %.1f one decimal with the system's decimal separator. A missing argument gives an empty text.
QString UpgradeTextFmt(int slot, const QVariantList &arguments);
QString formatUpgradeText(const QString &pattern, const QVariantList &arguments, QChar decimalPoint);
// The progress window's time-left line (slot 8) for a number of seconds: hours, minutes, seconds.
QString estimatedTimeLeftText(qint64 secondsLeft);
// The fixed text of the progress window's corner.
QString selfUpgraderMark();

// Texts of the table carry Windows line breaks (a lone \r breaks a line too); this is the text as a
// label or a message box shows it.
QString upgradeDisplayText(const QString &text);

// A modal error message: caption of slot 0, error icon, OK.
void ShowUpgradeError(const QString &text);
void ShowUpgradeError(int slot);

} // namespace vadev
