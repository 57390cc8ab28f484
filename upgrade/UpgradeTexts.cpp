/*
 * Picks the upgrade client's language and looks up, formats and shows its texts from a table
 * addressed by numeric identifiers. A locale, which tests can override, becomes a Windows-style
 * language identifier and then a table language number. SelectLanguage turns that number into a
 * process-wide base identifier, and each lookup adds a slot to the base and splits the sum back
 * into language and slot. The base is chosen lazily on first use when nothing selected it.
 * Formatting fills printf-like directives from a QVariantList in order, and error messages go
 * through the platform dialogs service.
 */
#include "upgrade/UpgradeTexts.h"

#include "platform/Dialogs.h"
#include "platform/Services.h"
#include "upgrade/UpgradeTextTable.h"

#include <array>

namespace vadev {

namespace {

// The primary language number (Windows numbering) that selects each table language under wlAuto.
constexpr std::array<int, upgradeLanguageCount> primaryOfLanguage = {
    9, 25, 7, 12, 10, 22, 22, 16, 19, 6, 29, 11, 37, 34, 5, 14, 24, 3, 45, 54, 4, 4, 33, 62, 15,
};

// Chinese and Portuguese are the two primaries that split by sublanguage; each appears twice in
// primaryOfLanguage, so languageForSystemId settles them before its table search.
constexpr int primaryChinese = 4;
constexpr int primaryPortuguese = 22;

struct LanguageNumber {
    QLocale::Language language;
    int primary;
};

// Windows primary language numbers of the table's languages and of a few common others, so that
// those others are recognised as "not in the table" rather than as unknown.
constexpr LanguageNumber windowsPrimary[] = {
    {QLocale::Arabic, 1},     {QLocale::Bulgarian, 2},   {QLocale::Catalan, 3},     {QLocale::Chinese, 4},
    {QLocale::Czech, 5},      {QLocale::Danish, 6},      {QLocale::German, 7},      {QLocale::Greek, 8},
    {QLocale::English, 9},    {QLocale::Spanish, 10},    {QLocale::Finnish, 11},    {QLocale::French, 12},
    {QLocale::Hebrew, 13},    {QLocale::Hungarian, 14},  {QLocale::Icelandic, 15},  {QLocale::Italian, 16},
    {QLocale::Japanese, 17},  {QLocale::Korean, 18},     {QLocale::Dutch, 19},      {QLocale::NorwegianBokmal, 20},
    {QLocale::Polish, 21},    {QLocale::Portuguese, 22}, {QLocale::Romanian, 24},   {QLocale::Russian, 25},
    {QLocale::Croatian, 26},  {QLocale::Slovak, 27},     {QLocale::Albanian, 28},   {QLocale::Swedish, 29},
    {QLocale::Thai, 30},      {QLocale::Turkish, 31},    {QLocale::Urdu, 32},       {QLocale::Indonesian, 33},
    {QLocale::Ukrainian, 34}, {QLocale::Belarusian, 35}, {QLocale::Slovenian, 36},  {QLocale::Estonian, 37},
    {QLocale::Latvian, 38},   {QLocale::Lithuanian, 39}, {QLocale::Persian, 41},    {QLocale::Vietnamese, 42},
    {QLocale::Armenian, 43},  {QLocale::Basque, 45},     {QLocale::Macedonian, 47}, {QLocale::Afrikaans, 54},
    {QLocale::Georgian, 55},  {QLocale::Hindi, 57},      {QLocale::Malay, 62},      {QLocale::Kazakh, 63},
};

// A function-local static, so the override exists on first use whatever the static initialisation
// order; empty means the real system locale.
std::optional<QLocale> &localeOverride()
{
    static std::optional<QLocale> value;
    return value;
}

// The first identifier of the language in force, shared by every text lookup; 0 marks no choice
// yet, which upgradeTextBase resolves lazily.
int &currentBase()
{
    static int base = 0; // 0 until a language was chosen
    return base;
}

// Sublanguage 1 is read as traditional and 2 as simplified by languageForSystemId; an unlisted
// territory falls back to the script.
int chineseSublanguage(const QLocale &locale)
{
    switch (locale.territory()) {
    case QLocale::Taiwan:
        return 1;
    case QLocale::China:
        return 2;
    case QLocale::HongKong:
        return 3;
    case QLocale::Singapore:
        return 4;
    case QLocale::Macao:
        return 5;
    default:
        return locale.script() == QLocale::TraditionalHanScript ? 1 : 2;
    }
}

// An empty result means an argument that does not convert or an unknown type. Example: 'd' with
// precision 2 and -5 pads the magnitude to "05" and gives "-05"; 'x' with 255 gives "FF"; 'f'
// without precision uses 2 decimals and puts decimalPoint for '.'; 's' with a precision cuts the
// text.
QString directiveText(QChar type, int precision, const QVariant &argument, QChar decimalPoint)
{
    switch (type.unicode()) {
    case 'd':
    case 'u': {
        bool ok = false;
        const qlonglong value = argument.toLongLong(&ok);
        if (!ok)
            return {};
        QString digits = QString::number(value < 0 ? -value : value);
        if (precision > digits.size())
            digits.prepend(QString(precision - digits.size(), QLatin1Char('0')));
        return value < 0 ? QLatin1Char('-') + digits : digits;
    }
    case 'x': {
        bool ok = false;
        const qulonglong value = argument.toULongLong(&ok);
        if (!ok)
            return {};
        QString digits = QString::number(value, 16).toUpper();
        if (precision > digits.size())
            digits.prepend(QString(precision - digits.size(), QLatin1Char('0')));
        return digits;
    }
    case 'f': {
        bool ok = false;
        const double value = argument.toDouble(&ok);
        if (!ok)
            return {};
        QString text = QString::number(value, 'f', precision < 0 ? 2 : precision);
        text.replace(QLatin1Char('.'), decimalPoint);
        return text;
    }
    case 's': {
        const QString text = argument.toString();
        return precision >= 0 ? text.left(precision) : text;
    }
    default:
        return {};
    }
}

} // namespace

SystemLanguageId systemLanguageId(const QLocale &locale)
{
    SystemLanguageId id;
    for (const LanguageNumber &entry : windowsPrimary) {
        if (entry.language == locale.language()) {
            id.primary = entry.primary;
            break;
        }
    }
    // A language missing from windowsPrimary keeps 0/0, so id() is 0 and languageForSystemId falls
    // back to English.
    if (id.primary == 0)
        return id; // neutral: not a language the numbering knows
    if (id.primary == primaryChinese)
        id.sub = chineseSublanguage(locale);
    else if (id.primary == primaryPortuguese)
        id.sub = locale.territory() == QLocale::Brazil ? 1 : 2;
    else
        id.sub = 1;
    return id;
}

QLocale upgradeSystemLocale()
{
    return localeOverride().value_or(QLocale::system());
}

void setUpgradeSystemLocale(std::optional<QLocale> locale)
{
    localeOverride() = std::move(locale);
}

TupSelfUpgraderLanguage languageForSystemId(int languageId)
{
    // Example: zh_CN is (2 << 10) | 4 = 2052, giving primary 4 and sub 2, so simplified Chinese;
    // 1031 gives primary 7, found at index 2, so wlGerman.
    const int primary = languageId & 0x3ff;
    const int sub = languageId >> 10;
    if (primary == primaryPortuguese)
        return sub == 1 ? wlPortugueseBrazilian : wlPortuguese;
    if (primary == primaryChinese)
        return sub == 2 ? wlChineseSimplified : wlChineseTraditional;
    // Position n-1 maps to language number n; the first match wins, and a primary absent from the
    // array gives English.
    for (int n = 1; n <= upgradeLanguageCount; ++n) {
        if (primaryOfLanguage[n - 1] == primary)
            return static_cast<TupSelfUpgraderLanguage>(n);
    }
    return wlEnglish;
}

TupSelfUpgraderLanguage SelectLanguage(TupSelfUpgraderLanguage language)
{
    int number = language;
    // An out-of-range number is treated like wlAuto rather than rejected.
    if (language == wlAuto || number < 1 || number > upgradeLanguageCount)
        number = languageForSystemId(systemLanguageId(upgradeSystemLocale()).id());
    // Example: wlGerman (3) gives 41000 + 50 * 2 = 41100.
    currentBase() = upgradeTextFirstId + upgradeTextBlock * (number - 1);
    return static_cast<TupSelfUpgraderLanguage>(number);
}

int upgradeTextBase()
{
    if (currentBase() == 0)
        SelectLanguage(wlAuto);
    return currentBase();
}

TupSelfUpgraderLanguage upgradeLanguage()
{
    // The inverse of SelectLanguage's base: (41100 - 41000) / 50 + 1 = 3.
    return static_cast<TupSelfUpgraderLanguage>((upgradeTextBase() - upgradeTextFirstId) / upgradeTextBlock + 1);
}

QString upgradeTextById(int id)
{
    if (id == upgradeMarkId)
        return QStringLiteral("SelfUpgrader");
    if (id < upgradeTextFirstId)
        return {};
    // Example: 41108 splits into language index 2 and slot 8; slots 31 to 49 of each block of 50
    // hold nothing and come back empty, as do identifiers past the last language.
    const int language = (id - upgradeTextFirstId) / upgradeTextBlock;
    const int slot = (id - upgradeTextFirstId) % upgradeTextBlock;
    if (language >= upgradeLanguageCount || slot >= upgradeSlotCount)
        return {};
    return QString::fromUtf8(detail::upgradeTextTable[language][slot]);
}

QString UpgradeText(int slot)
{
    if (slot < 0 || slot >= upgradeSlotCount)
        return {};
    return upgradeTextById(upgradeTextBase() + slot);
}

QString upgradeTextIn(TupSelfUpgraderLanguage language, int slot)
{
    // Reads another language's text without changing the one in force.
    if (language < wlEnglish || language > upgradeLanguageCount || slot < 0 || slot >= upgradeSlotCount)
        return {};
    return upgradeTextById(upgradeTextFirstId + upgradeTextBlock * (language - 1) + slot);
}

QString formatUpgradeText(const QString &pattern, const QVariantList &arguments, QChar decimalPoint)
{
    QString result;
    result.reserve(pattern.size() + 32);
    qsizetype next = 0;
    // next counts the directives met, so each directive takes the following argument even when an
    // earlier one was missing.
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != QLatin1Char('%')) {
            result += pattern[i];
            continue;
        }
        // %[-][width][.precision]type
        qsizetype j = i + 1;
        // %% yields a single percent and takes no argument.
        if (j < pattern.size() && pattern[j] == QLatin1Char('%')) {
            result += QLatin1Char('%');
            i = j;
            continue;
        }
        const bool leftAlign = j < pattern.size() && pattern[j] == QLatin1Char('-');
        if (leftAlign)
            ++j;
        int width = 0;
        while (j < pattern.size() && pattern[j].isDigit())
            width = qMin(width * 10 + pattern[j++].digitValue(), 1000);
        int precision = -1;
        if (j < pattern.size() && pattern[j] == QLatin1Char('.')) {
            precision = 0;
            ++j;
            while (j < pattern.size() && pattern[j].isDigit())
                precision = qMin(precision * 10 + pattern[j++].digitValue(), 1000);
        }
        // The type letter is lowercased, so %D and %S work like %d and %s.
        const QChar type = j < pattern.size() ? pattern[j].toLower() : QChar();
        if (!QStringLiteral("dufxs").contains(type) || type.isNull()) {
            // Only the '%' is copied; the loop resumes right after it, so the flags, digits and
            // letter that followed come through as plain text.
            result += pattern[i]; // not a directive: kept as written
            continue;
        }
        const QVariant argument = next < arguments.size() ? arguments[next] : QVariant();
        ++next;
        // A missing or unconvertible argument gives an empty text that is still padded, so "%5d"
        // with no argument gives five spaces.
        QString text = argument.isValid() ? directiveText(type, precision, argument, decimalPoint) : QString();
        // Example: 42 under "%5d" gives "   42", and under "%-5d" it gives "42   ".
        if (text.size() < width) {
            const QString pad(width - text.size(), QLatin1Char(' '));
            text = leftAlign ? text + pad : pad + text;
        }
        result += text;
        i = j;
    }
    return result;
}

QString UpgradeTextFmt(int slot, const QVariantList &arguments)
{
    return formatUpgradeText(UpgradeText(slot), arguments, upgradeSystemLocale().decimalPoint().front());
}

QString estimatedTimeLeftText(qint64 secondsLeft)
{
    const qint64 minutes = secondsLeft / 60;
    // Example: 3725 seconds gives 62 minutes, so the arguments are 1 hour, 2 minutes and 5
    // seconds.
    return UpgradeTextFmt(timeLeftText, {minutes / 60, minutes % 60, secondsLeft % 60});
}

QString selfUpgraderMark()
{
    return upgradeTextById(upgradeMarkId);
}

QString upgradeDisplayText(const QString &text)
{
    QString shown = text;
    // \r\n goes first; replacing lone \r first would turn each Windows break into two line breaks.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

void ShowUpgradeError(const QString &text)
{
    // The caption is slot 0 in the language in force; reading it selects the system language if
    // none was chosen.
    services().dialogs->ask(nullptr, {upgradeDisplayText(UpgradeText(wizardCaptionText)), upgradeDisplayText(text),
                                      MsgIcon::Critical, Ok, Ok});
}

void ShowUpgradeError(int slot)
{
    ShowUpgradeError(UpgradeText(slot));
}

} // namespace vadev
