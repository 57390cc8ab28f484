// The upgrade client's text table: language choice, the table's consistency, placeholders, error messages.
#include "support/Fixture.h"

#include "upgrade/UpgradeTexts.h"

#include <QRegularExpression>
#include <QTest>

using namespace vadev;
using vadev::test::Fixture;

// Lets TupSelfUpgraderLanguage be a QTest data column.
Q_DECLARE_METATYPE(vadev::TupSelfUpgraderLanguage)

class TestUpgradeTexts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup();
    void languageChoice_data();
    void languageChoice();
    void explicitLanguageWins();
    void identifiersAndQuotedTexts();
    void everyLanguageKeepsThePlaceholders();
    void formatting_data();
    void formatting();
    void questionWithEmptyMessage();
    void timeLeftAndDecimalSeparator();
    void errorMessage();
};

// Runs after each test function, clearing the locale override and going back to English so no
// language choice carries over to the next test.
void TestUpgradeTexts::cleanup()
{
    setUpgradeSystemLocale(std::nullopt);
    SelectLanguage(wlEnglish);
}

// Each row gives a locale, the primary and sub parts the id derived from it must have, and the
// language chosen from that id.
void TestUpgradeTexts::languageChoice_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<int>("primary");
    QTest::addColumn<int>("sub");
    QTest::addColumn<TupSelfUpgraderLanguage>("expected");
    QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << 7 << 1 << wlGerman;
    // A language missing from the table falls back to English.
    QTest::newRow("Japanese, not in the table") << QLocale(QLocale::Japanese, QLocale::Japan) << 17 << 1 << wlEnglish;
    QTest::newRow("Portuguese of Portugal")
        << QLocale(QLocale::Portuguese, QLocale::Portugal) << 22 << 2 << wlPortuguese;
    QTest::newRow("Portuguese of Brazil")
        << QLocale(QLocale::Portuguese, QLocale::Brazil) << 22 << 1 << wlPortugueseBrazilian;
    // Chinese picks Simplified only for sub 2; every other sub in these rows picks Traditional.
    QTest::newRow("Chinese 1 Taiwan") << QLocale(QLocale::Chinese, QLocale::Taiwan) << 4 << 1 << wlChineseTraditional;
    QTest::newRow("Chinese 2 China") << QLocale(QLocale::Chinese, QLocale::China) << 4 << 2 << wlChineseSimplified;
    QTest::newRow("Chinese 3 Hong Kong") << QLocale(QLocale::Chinese, QLocale::HongKong) << 4 << 3
                                         << wlChineseTraditional;
    QTest::newRow("Chinese 4 Singapore") << QLocale(QLocale::Chinese, QLocale::Singapore) << 4 << 4
                                         << wlChineseTraditional;
    QTest::newRow("Chinese 5 Macao") << QLocale(QLocale::Chinese, QLocale::Macao) << 4 << 5 << wlChineseTraditional;
    QTest::newRow("Basque") << QLocale(QLocale::Basque, QLocale::Spain) << 45 << 1 << wlBasque;
    QTest::newRow("Malay") << QLocale(QLocale::Malay, QLocale::Malaysia) << 62 << 1 << wlMalay;
    // The C locale gives 0 and 0 and falls back to English.
    QTest::newRow("C locale") << QLocale::c() << 0 << 0 << wlEnglish;
}

void TestUpgradeTexts::languageChoice()
{
    QFETCH(QLocale, locale);
    QFETCH(int, primary);
    QFETCH(int, sub);
    QFETCH(TupSelfUpgraderLanguage, expected);
    const SystemLanguageId id = systemLanguageId(locale);
    QCOMPARE(id.primary, primary);
    QCOMPARE(id.sub, sub);
    QCOMPARE(languageForSystemId(id.id()), expected);

    // With the override set, wlAuto must pick the same language as the id-based lookup.
    setUpgradeSystemLocale(locale);
    QCOMPARE(SelectLanguage(wlAuto), expected);
    QCOMPARE(upgradeLanguage(), expected);
    // Each language owns a block of 50 ids starting at 41000; English's block starts at 41000,
    // which makes its value 1 in this formula.
    QCOMPARE(upgradeTextBase(), 41000 + 50 * (expected - 1));
    QCOMPARE(UpgradeText(0), upgradeTextIn(expected, 0));
}

void TestUpgradeTexts::explicitLanguageWins()
{
    // The locale points to Simplified Chinese, but an explicit choice overrides it until wlAuto is
    // selected again.
    setUpgradeSystemLocale(QLocale(QLocale::Chinese, QLocale::China));
    QCOMPARE(SelectLanguage(wlFrench), wlFrench);
    QCOMPARE(UpgradeText(17), QStringLiteral("&Annuler"));
    QCOMPARE(SelectLanguage(wlAuto), wlChineseSimplified);
    QCOMPARE(UpgradeText(19), QStringLiteral("[&L]稍等一下"));
}

void TestUpgradeTexts::identifiersAndQuotedTexts()
{
    // Id 40999, just below the first language block, holds the mark text.
    QCOMPARE(upgradeTextById(40999), QStringLiteral("SelfUpgrader"));
    QCOMPARE(selfUpgraderMark(), QStringLiteral("SelfUpgrader"));
    QCOMPARE(upgradeTextById(41000), QStringLiteral("Application update wizard"));
    // Block 21 holds Simplified Chinese and block 20 Traditional Chinese, going by 41000 + 50 *
    // (language - 1).
    QCOMPARE(upgradeTextById(41000 + 50 * 21 + 0), QStringLiteral("软件升级精灵")); // Simplified Chinese
    QCOMPARE(upgradeTextById(41000 + 50 * 20 + 14), QStringLiteral("(&Y)好"));      // Traditional Chinese
    // "\r\r" in the table text marks a blank line between paragraphs.
    QCOMPARE(upgradeTextById(41000 + 50 * 21 + 10), QStringLiteral("%s 已经升级完成，\r\r请按[确定]键重新启动程序"));
    // Ids past the last slot of a block, and blocks past the table, give an empty string, as does
    // an unused slot in the current language.
    QCOMPARE(upgradeTextById(41000 + 31), QString()); // slots 31 to 49 of a block hold nothing
    QCOMPARE(upgradeTextById(41000 + 50 * 25), QString());
    QCOMPARE(UpgradeText(31), QString());
}

// A translation that drops or reorders a placeholder would print the wrong figure in its place, and a
// button that shares its accelerator with its neighbour cannot be reached from the keyboard.
void TestUpgradeTexts::everyLanguageKeepsThePlaceholders()
{
    // Matches printf-style directives: "%", optional flags, width or precision, then s, d or f.
    static const QRegularExpression directive(QStringLiteral("%[-.0-9]*[sdf]"));
    auto directives = [](const QString &text) {
        QStringList found;
        for (auto it = directive.globalMatch(text); it.hasNext();)
            found << it.next().captured();
        return found;
    };
    auto accelerator = [](const QString &text) {
        const qsizetype at = text.indexOf(QLatin1Char('&'));
        // The accelerator is the letter after the first "&", lowercased; it is null when there is
        // no "&" or the "&" ends the text.
        return at < 0 || at + 1 >= text.size() ? QChar() : text.at(at + 1).toLower();
    };
    // Walks every language from wlEnglish to wlIcelandic, taking their values to be one continuous
    // range.
    for (int n = wlEnglish; n <= wlIcelandic; ++n) {
        const auto language = static_cast<TupSelfUpgraderLanguage>(n);
        for (int slot = 0; slot < upgradeSlotCount; ++slot) {
            const QString text = upgradeTextIn(language, slot);
            QVERIFY2(!text.isEmpty(), qPrintable(QStringLiteral("language %1 slot %2").arg(n).arg(slot)));
            // A translation must hold the same directives as English in the same order, since
            // arguments are matched to directives by position.
            QVERIFY2(directives(text) == directives(upgradeTextIn(wlEnglish, slot)),
                     qPrintable(QStringLiteral("language %1 slot %2: %3").arg(n).arg(slot).arg(text)));
        }
        // Slot 29 must quote its text argument and keep a paragraph break.
        const QString password = upgradeTextIn(language, 29);
        QVERIFY2(password.contains(QStringLiteral("\"%s\"")) && password.contains(QStringLiteral("\r\r")),
                 qPrintable(password));
        // Slots 14 to 19 are button labels, and each needs an accelerator.
        for (int slot = 14; slot <= 19; ++slot)
            QVERIFY(!accelerator(upgradeTextIn(language, slot)).isNull());
        // Buttons that stand side by side: Yes/Later, OK/Cancel, Next/Cancel.
        QVERIFY(accelerator(upgradeTextIn(language, 14)) != accelerator(upgradeTextIn(language, 19)));
        QVERIFY(accelerator(upgradeTextIn(language, 16)) != accelerator(upgradeTextIn(language, 17)));
        QVERIFY2(accelerator(upgradeTextIn(language, 18)) != accelerator(upgradeTextIn(language, 17)),
                 qPrintable(QString::number(n)));
    }
}

// Each row gives a pattern, its arguments, and the output expected with "." as decimal separator.
void TestUpgradeTexts::formatting_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QVariantList>("arguments");
    QTest::addColumn<QString>("expected");
    QTest::newRow("integers") << "Downloading %d of %d" << QVariantList{3, 7} << "Downloading 3 of 7";
    QTest::newRow("two digits") << "%d:%.2d:%.2d" << QVariantList{0, 5, 59} << "0:05:59";
    // A precision on %d sets a minimum number of digits and never cuts digits off, and a minus
    // sign comes before the padding zeros.
    QTest::newRow("two digits, wider") << "%.2d" << QVariantList{123} << "123";
    QTest::newRow("negative padded") << "%.2d" << QVariantList{-5} << "-05";
    // %.1f rounds, so 12.26 gives 12.3.
    QTest::newRow("one decimal") << "%.1f Kb" << QVariantList{12.26} << "12.3 Kb";
    QTest::newRow("text") << "File %s not found" << QVariantList{QStringLiteral("a b.exe")} << "File a b.exe not found";
    // A directive with no argument left gives nothing, and the rest of the pattern is kept.
    QTest::newRow("missing argument") << "[%s][%d]" << QVariantList{QStringLiteral("x")} << "[x][]";
    // "%%" gives one percent sign, and an unknown directive such as %q is left as written.
    QTest::newRow("percent sign") << "100%% %q" << QVariantList{} << "100% %q";
    // An argument that is not a number gives nothing for %d.
    QTest::newRow("not a number") << "%d" << QVariantList{QStringLiteral("abc")} << "";
}

void TestUpgradeTexts::formatting()
{
    QFETCH(QString, pattern);
    QFETCH(QVariantList, arguments);
    QFETCH(QString, expected);
    QCOMPARE(formatUpgradeText(pattern, arguments, QLatin1Char('.')), expected);
}

void TestUpgradeTexts::questionWithEmptyMessage()
{
    SelectLanguage(wlEnglish);
    // Slot 23 takes the program name and the release message; with an empty message, the English
    // text keeps only the blank line between its sentences.
    QCOMPARE(UpgradeTextFmt(23, {QStringLiteral("Zenlo财务软件"), QString()}),
             QStringLiteral("A newer version of Zenlo财务软件 was released.\n\nDo you want to update your version "
                            "with the latest one?"));
    SelectLanguage(wlChineseSimplified);
    QCOMPARE(UpgradeTextFmt(23, {QStringLiteral("Zenlo财务软件"), QStringLiteral("\n修正了打印\n")}),
             QStringLiteral("Zenlo财务软件已经有新版本推出，\n\n修正了打印\n\n您要升级到新版本吗？"));
}

void TestUpgradeTexts::timeLeftAndDecimalSeparator()
{
    SelectLanguage(wlEnglish);
    // 3725 seconds is 1 hour, 2 minutes and 5 seconds, shown as 1:02:05 with minutes and seconds
    // padded to two digits.
    QCOMPARE(estimatedTimeLeftText(3725), QStringLiteral("Estimated time left: 1:02:05"));
    QCOMPARE(estimatedTimeLeftText(59), QStringLiteral("Estimated time left: 0:00:59"));
    // The decimal separator follows the system locale, not the text language: English text under a
    // German locale still gets a comma.
    setUpgradeSystemLocale(QLocale(QLocale::German, QLocale::Germany));
    QCOMPARE(UpgradeTextFmt(6, {12.5}), QStringLiteral("File size: 12,5 Kb"));
    SelectLanguage(wlAuto);
    // With wlAuto the German text is chosen as well, and 1.26 is rounded to one decimal as 1,3.
    QCOMPARE(UpgradeTextFmt(7, {1.26}), QStringLiteral("Übertragungsrate: 1,3 KB/s"));
    // Under a Chinese locale both the text and the decimal point change back.
    setUpgradeSystemLocale(QLocale(QLocale::Chinese, QLocale::China));
    SelectLanguage(wlAuto);
    QCOMPARE(UpgradeTextFmt(6, {12.5}), QStringLiteral("文档大小:12.5 Kb"));
}

void TestUpgradeTexts::errorMessage()
{
    // The fixture records each dialog instead of showing it, so every call can be checked
    // afterwards.
    Fixture f(false);
    SelectLanguage(wlEnglish);
    // ShowUpgradeError takes either a slot number or finished text; both produce the same kind of
    // dialog.
    ShowUpgradeError(30);
    ShowUpgradeError(UpgradeTextFmt(26, {QStringLiteral("http://update.example")}));
    QCOMPARE(f.dialogs->shown.size(), 2);
    for (const auto &shown : f.dialogs->shown) {
        // Every error dialog takes its caption from slot 0 of the current language, with a
        // critical icon and a single OK button.
        QCOMPARE(shown.request.caption, QStringLiteral("Application update wizard"));
        QCOMPARE(shown.request.icon, MsgIcon::Critical);
        QCOMPARE(shown.request.buttons, int(Ok));
        QVERIFY(!shown.request.text.contains(QLatin1Char('\r'))); // Windows line breaks become line feeds
    }
    // Slot 26 puts its %s argument where the host goes, and the "\r" breaks have become line
    // feeds.
    QCOMPARE(f.dialogs->shown[1].request.text,
             QStringLiteral("Host http://update.example unreachable.\n\nPlease check your Internet connection and\n"
                            "try to upgrade this software again later."));
    SelectLanguage(wlChineseSimplified);
    // After switching language, the caption and the text both come from the Chinese block.
    ShowUpgradeError(25);
    QCOMPARE(f.dialogs->shown.last().request.caption, QStringLiteral("软件升级精灵"));
    QCOMPARE(f.dialogs->lastText(), QStringLiteral("在服务器中无法找到升级的相关信息。"));
}

// Generates main(), which runs every test slot of TestUpgradeTexts.
QTEST_MAIN(TestUpgradeTexts)
#include "test_upgrade_texts.moc"
