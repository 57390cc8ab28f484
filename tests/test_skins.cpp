// Skins, the settings menu and the support link.
#include "support/Fixture.h"

#include "app/AppearanceCommands.h"
#include "app/SkinScope.h"
#include "app/Skins.h"
#include "app/Startup.h"
#include "app/TMainForm.h"
#include "grid/LedgerFooter.h"
#include "grid/LedgerGrid.h"
#include "grid/LedgerHeader.h"
#include "platform/BuildConfigAccess.h"
#include "users/Tchangepassfm.h"
#include "users/Tloginfm.h"
#include "users/Tuserglfm.h"

#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QFontInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <cmath>
#include <optional>

using namespace vadev;
using vadev::test::Fixture;

namespace {

// The rules of a sheet: selector -> declarations, comments removed, one entry per selector.
using Declarations = QMap<QString, QString>;

QMap<QString, Declarations> parseSheet(QString sheet)
{
    sheet.remove(QRegularExpression(QStringLiteral("/\\*.*?\\*/"), QRegularExpression::DotMatchesEverythingOption));
    QMap<QString, Declarations> rules;
    const QRegularExpression block(QStringLiteral("([^{}]+)\\{([^}]*)\\}"));
    for (auto it = block.globalMatch(sheet); it.hasNext();) {
        const auto match = it.next();
        Declarations declarations;
        for (const QString &declaration : match.captured(2).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const qsizetype colon = declaration.indexOf(QLatin1Char(':'));
            if (colon > 0)
                declarations[declaration.left(colon).trimmed()] = declaration.mid(colon + 1).trimmed();
        }
        for (const QString &selector : match.captured(1).split(QLatin1Char(','))) {
            Declarations &target = rules[selector.simplified()];
            for (auto d = declarations.cbegin(); d != declarations.cend(); ++d)
                target[d.key()] = d.value();
        }
    }
    return rules;
}

// Relative luminance and contrast ratio as WCAG 2 defines them.
double luminance(const QColor &c)
{
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Every colour a value names (a plain colour or the stops of a gradient); empty for none/transparent.
QList<QColor> colours(const QString &value)
{
    QList<QColor> result;
    const QRegularExpression hex(QStringLiteral("#[0-9a-fA-F]{6}\\b"));
    for (auto it = hex.globalMatch(value); it.hasNext();)
        result << QColor(it.next().captured(0));
    return result;
}

// The selector a rule falls back on for what it does not set: without its last pseudo-state, then
// without its sub-control, then its ancestor in a descendant selector; finally the sheet's QWidget rule.
std::optional<QString> fallback(const QString &selector)
{
    static const QRegularExpression pseudo(QStringLiteral("(?<!:):[!a-z-]+$"));
    static const QRegularExpression sub(QStringLiteral("::[a-z-]+$"));
    QString s = selector;
    if (s.contains(pseudo))
        return s.remove(pseudo);
    if (s.contains(sub))
        return s.remove(sub);
    const qsizetype space = s.lastIndexOf(QLatin1Char(' '));
    if (space > 0)
        return s.left(space);
    if (s != QLatin1String("QWidget"))
        return QStringLiteral("QWidget");
    return std::nullopt;
}

QString resolve(const QMap<QString, Declarations> &rules, QString selector, const QStringList &properties)
{
    for (;;) {
        const Declarations d = rules.value(selector);
        for (const QString &p : properties)
            if (d.contains(p) && !colours(d.value(p)).isEmpty())
                return d.value(p);
        const auto next = fallback(selector);
        if (!next)
            return {};
        selector = *next;
    }
}

bool drawsNoText(const QString &selector)
{
    static const QRegularExpression decoration(
        QStringLiteral("::(handle|groove|add-page|sub-page|add-line|sub-line|indicator|separator|drop-down|down-arrow|"
                       "menu-indicator|pane)|QTableCornerButton|QScrollBar:(vertical|horizontal)$|^QScrollBar"));
    return selector.contains(decoration);
}

QImage look(QWidget &widget)
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    return widget.grab().toImage();
}

} // namespace

class TestSkins : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The program's own application font: what a widget falls back on once a skin takes its font away.
    void initTestCase() { useProgramFonts(*qApp); }
    void cleanup() { applyBuiltInSkin(); }
    void sheetsAreReadable_data();
    void sheetsAreReadable();
    void scopedSelectors_data();
    void scopedSelectors();
    void chooseSkinRestylesAndRemembers();
    void failedWriteKeepsSkin();
    void restoreAtFirstShow_data();
    void restoreAtFirstShow();
    void taggedWidgetKeepsPlainLook();
    void settingsMenuAndLinks();
    void gridTextsAreReadable_data();
    void gridTextsAreReadable();
    void gridFontSurvivesSkinChanges_data();
    void gridFontSurvivesSkinChanges();
};

void TestSkins::sheetsAreReadable_data()
{
    QTest::addColumn<int>("skin");
    QTest::addColumn<bool>("dark");
    for (int i = 0; i < skinCount; ++i)
        QTest::addRow("%s", qPrintable(skinCaption(i))) << i << (i == 0 || i == 3);
}

// Every pair of text and background colour a sheet sets reads at 4.5:1 or better (3:1 for disabled text).
void TestSkins::sheetsAreReadable()
{
    QFETCH(int, skin);
    QFETCH(bool, dark);
    const auto rules = parseSheet(skinSheet(skin));
    QVERIFY(rules.contains(QStringLiteral("QWidget")));
    const QStringList background{QStringLiteral("background-color"), QStringLiteral("background")};
    const QStringList text{QStringLiteral("color")};
    int pairs = 0;
    for (auto rule = rules.cbegin(); rule != rules.cend(); ++rule) {
        const QString &selector = rule.key();
        const double needed = selector.contains(QLatin1String(":disabled")) ? 3.0 : 4.5;
        struct Pair {
            QStringList fg, bg;
        };
        QList<Pair> checks;
        if (!drawsNoText(selector) &&
            (rule->contains(text[0]) || rule->contains(background[0]) || rule->contains(background[1])))
            checks.append({text, background});
        if (rule->contains(QStringLiteral("selection-color")) ||
            rule->contains(QStringLiteral("selection-background-color")))
            checks.append({{QStringLiteral("selection-color")}, {QStringLiteral("selection-background-color")}});
        if (rule->contains(QStringLiteral("alternate-background-color")))
            checks.append({text, {QStringLiteral("alternate-background-color")}});
        for (const Pair &pair : checks) {
            const QList<QColor> fg = colours(resolve(rules, selector, pair.fg));
            const QList<QColor> bg = colours(resolve(rules, selector, pair.bg));
            QVERIFY2(fg.size() == 1 && !bg.isEmpty(), qPrintable(selector));
            for (const QColor &b : bg) {
                ++pairs;
                QVERIFY2(contrast(fg.first(), b) >= needed, qPrintable(QStringLiteral("%1: %2 on %3 is %4:1")
                                                                           .arg(selector, fg.first().name(), b.name())
                                                                           .arg(contrast(fg.first(), b), 0, 'f', 2)));
            }
        }
    }
    QVERIFY(pairs > 40);
    // Two dark skins, three light ones, each with an accent of its own.
    const QColor ground =
        colours(rules.value(QStringLiteral("QWidget")).value(QStringLiteral("background-color"))).first();
    QCOMPARE(luminance(ground) < 0.2, dark);
    QSet<QString> accents;
    for (int i = 0; i < skinCount; ++i)
        accents << parseSheet(skinSheet(i))
                       .value(QStringLiteral("QWidget"))
                       .value(QStringLiteral("selection-background-color"));
    QCOMPARE(accents.size(), skinCount);
}

void TestSkins::scopedSelectors_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QString>("scoped");
    const QString m = QStringLiteral("[skinned=\"true\"]");
    QTest::newRow("type") << "QWidget { color: #000000; }"
                          << "QWidget" + m + " { color: #000000; }\n";
    QTest::newRow("sub-control and state") << "QScrollBar::handle:vertical { margin: 0; }"
                                           << "QScrollBar" + m + "::handle:vertical { margin: 0; }\n";
    QTest::newRow("descendant, list, comment") << "/* a, b { } */ QStatusBar QLabel, QMenu::item:selected{x: y}"
                                               << "QStatusBar QLabel" + m + ", QMenu" + m + "::item:selected {x: y}\n";
    QTest::newRow("id and attribute") << "QFrame#banner, QLabel[note=\"true\"] {}"
                                      << "QFrame#banner" + m + ", QLabel[note=\"true\"]" + m + " {}\n";
}

void TestSkins::scopedSelectors()
{
    QFETCH(QString, sheet);
    QFETCH(QString, scoped);
    QCOMPARE(scopeSkinSheet(sheet), scoped);
}

void TestSkins::chooseSkinRestylesAndRemembers()
{
    Fixture f;
    TMainForm mainForm;
    QPushButton other(QStringLiteral("另一个窗口"));
    other.show();
    const QImage before = look(other);
    AppearanceCommands &commands = mainForm.appearance();
    commands.skinItem(2).trigger();
    QCOMPARE(currentSkin(), 2);
    QCOMPARE(f.settings->values.value(QStringLiteral("skin")), QStringLiteral("2"));
    const QImage skinned = look(other);
    QVERIFY(skinned != before); // every open window, not only the main window
    // The same skin again stores the value again and changes nothing visible.
    const QString sheet = qApp->styleSheet();
    commands.skinItem(2).trigger();
    QCOMPARE(f.settings->writes, 2);
    QCOMPARE(qApp->styleSheet(), sheet);
    QCOMPARE(look(other), skinned);
    commands.chooseSkin(5);
    QCOMPARE(currentSkin(), 2);
    QCOMPARE(f.settings->writes, 2);
}

void TestSkins::failedWriteKeepsSkin()
{
    Fixture f;
    TMainForm mainForm;
    f.settings->failWrites = true;
    mainForm.appearance().skinItem(4).trigger();
    QCOMPARE(currentSkin(), 4);
    QCOMPARE(f.dialogs->shown.size(), 1);
    QVERIFY(f.dialogs->lastText().contains(QLatin1String("skin")));
}

void TestSkins::restoreAtFirstShow_data()
{
    QTest::addColumn<bool>("keyExists");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("skin");
    QTest::newRow("0") << true << "0" << 0;
    QTest::newRow("3 is the fourth entry") << true << "3" << 3;
    QTest::newRow("4") << true << "4" << 4;
    QTest::newRow("5 is the built-in skin") << true << "5" << -1;
    QTest::newRow("7") << true << "7" << -1;
    QTest::newRow("empty") << true << "" << -1;
    QTest::newRow("text") << true << "梦幻天空" << -1;
    QTest::newRow("leading zero") << true << "02" << -1;
    QTest::newRow("no key") << false << "" << -1;
}

void TestSkins::restoreAtFirstShow()
{
    QFETCH(bool, keyExists);
    QFETCH(QString, value);
    QFETCH(int, skin);
    Fixture f;
    f.settings->exists = keyExists;
    if (keyExists)
        f.settings->values[QStringLiteral("skin")] = value;
    TMainForm mainForm;
    mainForm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mainForm));
    QCOMPARE(currentSkin(), skin);
    QCOMPARE(qApp->styleSheet().isEmpty(), skin < 0);
    QCOMPARE(f.settings->writes, 0);
}

void TestSkins::taggedWidgetKeepsPlainLook()
{
    // Fixed places, so that no layout change between skins moves or resizes anything.
    QWidget window;
    window.resize(220, 160);
    auto *plainButton = new QPushButton(QStringLiteral("按钮"), &window);
    auto *plainEdit = new QLineEdit(QStringLiteral("文字"), &window);
    auto *plainCheck = new QCheckBox(QStringLiteral("选项"), &window);
    auto *skinnedButton = new QPushButton(QStringLiteral("按钮"), &window);
    int y = 4;
    for (QWidget *w : {static_cast<QWidget *>(plainButton), static_cast<QWidget *>(plainEdit),
                       static_cast<QWidget *>(plainCheck), static_cast<QWidget *>(skinnedButton)}) {
        if (w != skinnedButton)
            w->setProperty("tag", plainTag);
        w->setGeometry(4, y, 200, 30);
        y += 36;
    }
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QImage button = look(*plainButton), edit = look(*plainEdit), check = look(*plainCheck);
    const QImage untagged = look(*skinnedButton);
    for (int i = 0; i < skinCount; ++i) {
        QVERIFY(applySkin(i));
        QCOMPARE(look(*plainButton), button);
        QCOMPARE(look(*plainEdit), edit);
        QCOMPARE(look(*plainCheck), check);
        QVERIFY(look(*skinnedButton) != untagged);
    }
    // A widget made later, and one tagged while a skin is on, are left plain as well.
    auto *late = new QPushButton(QStringLiteral("按钮"), &window);
    late->setProperty("tag", plainTag);
    late->setGeometry(plainButton->geometry());
    delete plainButton;
    late->show();
    QCOMPARE(look(*late), button);
    skinnedButton->setProperty("tag", plainTag);
    QCOMPARE(look(*skinnedButton), untagged);
}

void TestSkins::settingsMenuAndLinks()
{
    Fixture f;
    TMainForm mainForm;
    AppearanceCommands &commands = mainForm.appearance();
    QCOMPARE(mainForm.findChild<QToolButton *>(QStringLiteral("settingsButton"))->menu(), &commands.settingsMenu());
    QStringList captions;
    for (QAction *action : commands.settingsMenu().actions())
        captions << (action->isSeparator() ? QStringLiteral("-") : action->text());
    QCOMPARE(captions, QStringList({QStringLiteral("修改密码"), QStringLiteral("用户管理"),
                                    QStringLiteral("账本服务器"), QStringLiteral("-"), QStringLiteral("黑色经典(皮肤)"),
                                    QStringLiteral("蓝色幻想(皮肤)"), QStringLiteral("梦幻天空(皮肤)"),
                                    QStringLiteral("黑色遐想(皮肤)"), QStringLiteral("梦想成真(皮肤)")}));

    // Each command keeps one window of its kind: a second trigger restores the minimised one.
    const auto windowsOf = [](const QMetaObject &kind) {
        int count = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            count += w->metaObject() == &kind && w->isVisible() ? 1 : 0;
        return count;
    };
    commands.changePasswordItem().trigger();
    commands.userAdministrationItem().trigger();
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w != &mainForm)
            w->showMinimized();
    commands.changePasswordItem().trigger();
    commands.userAdministrationItem().trigger();
    QCOMPARE(windowsOf(Tchangepassfm::staticMetaObject), 1);
    QCOMPARE(windowsOf(Tuserglfm::staticMetaObject), 1);
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->metaObject() == &Tchangepassfm::staticMetaObject || w->metaObject() == &Tuserglfm::staticMetaObject)
            QVERIFY(!w->isMinimized());

    // The support page opens through the shell; a failure to open it is not reported.
    f.shell->result = false;
    mainForm.findChild<QToolButton *>(QStringLiteral("supportButton"))->click();
    QCOMPARE(f.shell->urls, QList<QUrl>{QUrl(QString::fromUtf8(vendorUrl()))});
    QVERIFY(f.dialogs->shown.isEmpty());
}

void TestSkins::gridTextsAreReadable_data()
{
    QTest::addColumn<int>("skin");
    QTest::newRow("built-in") << -1;
    for (int i = 0; i < skinCount; ++i)
        QTest::addRow("%s", qPrintable(skinCaption(i))) << i;
}

// The titles and the footer keep their own light grounds in every skin; their texts are measured on
// the pixels the grid paints: the strongest pixel inside each cell against the cell's ground.
void TestSkins::gridTextsAreReadable()
{
    QFETCH(int, skin);
    Fixture f;
    TMainForm mainForm;
    mainForm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mainForm));
    if (skin >= 0)
        QVERIFY(applySkin(skin));
    LedgerGrid &grid = *mainForm.findChild<LedgerGrid *>(QStringLiteral("DBGrid1"));
    const auto strongest = [](const QImage &image, const QRect &area, const QColor &ground) {
        double best = 1;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                best = std::max(best, contrast(QColor(image.pixel(x, y)), ground));
        return best;
    };
    const LedgerHeader &titles = grid.titles();
    const QImage titleImage = look(grid.titles());
    const int level = titles.height() / 2;
    const auto span = [&](int first, int last) {
        const int left = titles.sectionViewportPosition(first);
        return std::pair{left + 2, titles.sectionViewportPosition(last) + titles.sectionSize(last) - left - 4};
    };
    // The three bands of the upper level, then each column's own title.
    QList<QRect> cells;
    for (const auto &[first, last] : {std::pair{0, 3}, std::pair{4, 6}, std::pair{7, 9}}) {
        const auto [left, width] = span(first, last);
        cells << QRect(left, 2, width, level - 4);
    }
    for (int c = 0; c < LedgerModel::columns; ++c) {
        const auto [left, width] = span(c, c);
        cells << QRect(left, level + 2, width, level - 4);
    }
    for (const QRect &cell : cells) {
        const double ratio = strongest(titleImage, cell, LedgerHeader::bandColour());
        QVERIFY2(
            ratio >= 4.5,
            qPrintable(QStringLiteral("title at %1, %2: %3:1").arg(cell.left()).arg(cell.top()).arg(ratio, 0, 'f', 2)));
    }
    const QImage footerImage = look(grid.footer());
    const int margin = grid.verticalHeader()->width();
    for (int c = 4; c < LedgerModel::columns; ++c) { // the sums, "0" in an empty ledger
        const QRect cell(margin + titles.sectionViewportPosition(c) + 2, 2, titles.sectionSize(c) - 4,
                         grid.footer().height() - 4);
        const double ratio = strongest(footerImage, cell, LedgerFooter::colour());
        QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("footer %1: %2:1").arg(c).arg(ratio, 0, 'f', 2)));
    }
}

// What the titles, the footer and the rows are really drawn with, and where: the face the font resolved
// to and its line height, the title strip's place and what it asks for, where the rows start and where
// the topmost row sits.
QString gridLook(LedgerGrid &grid)
{
    const LedgerHeader &titles = grid.titles();
    const QFontInfo face(titles.font());
    const QRect rows = grid.viewport()->geometry();
    const int topRow = grid.rowAt(0);
    // Not the strip's width: each skin's scroll bar has a width of its own.
    return QStringLiteral("titles %1 px %2, line %3; footer line %4; strip at %5,%6, %7 high, asking %8; rows %9-%10; "
                          "row %11 at %12")
        .arg(face.pixelSize())
        .arg(face.family())
        .arg(titles.fontMetrics().height())
        .arg(grid.footer().fontMetrics().height())
        .arg(titles.x())
        .arg(titles.y())
        .arg(titles.height())
        .arg(titles.sizeHint().height())
        .arg(rows.top())
        .arg(rows.bottom())
        .arg(topRow)
        .arg(grid.rowViewportPosition(topRow));
}

// However often the skin changes, the titles and the footer keep the grid's font as it is really drawn,
// the title strip keeps its height and the rows under it do not move. Scrolled to the last line, as the
// grid stands after a line is entered, a strip that shrinks bares part of a row above the first whole one.
void TestSkins::gridFontSurvivesSkinChanges_data()
{
    QTest::addColumn<bool>("madeUnderSkin");
    QTest::newRow("window made in the built-in skin") << false;
    QTest::newRow("window made under a skin") << true;
}

void TestSkins::gridFontSurvivesSkinChanges()
{
    QFETCH(bool, madeUnderSkin);
    Fixture f;
    if (madeUnderSkin)
        QVERIFY(applySkin(skinCount - 1));
    for (int i = 0; i < 40; ++i)
        f.addLine(QStringLiteral("收入"), QStringLiteral("2010-09-16"), QStringLiteral("行%1").arg(i), QString(), {1});
    TMainForm mainForm;
    mainForm.setSignInId(-1);
    mainForm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mainForm));
    mainForm.refresh();
    LedgerGrid &grid = *mainForm.findChild<LedgerGrid *>(QStringLiteral("DBGrid1"));
    grid.dataset()->last();
    look(mainForm);
    const QString before = gridLook(grid);
    QVERIFY2(grid.titles().height() >= 2 * (grid.titles().fontMetrics().height() + 6), qPrintable(before));
    for (int change = 1; change <= 3 * skinCount + 1; ++change) {
        if (change > 3 * skinCount)
            applyBuiltInSkin();
        else
            QVERIFY(applySkin((change - 1) % skinCount));
        look(mainForm);
        for (const QWidget *w : {static_cast<QWidget *>(&grid), static_cast<QWidget *>(&grid.titles()),
                                 static_cast<QWidget *>(&grid.footer())}) {
            QVERIFY2(w->font().pixelSize() == 14 && w->font().families().value(0) == QStringLiteral("SimSun"),
                     qPrintable(w->objectName() + QStringLiteral(": ") + w->font().toString()));
        }
        const QString after = gridLook(grid);
        QVERIFY2(after == before,
                 qPrintable(QStringLiteral("after change %1: %2\nbefore: %3").arg(change).arg(after, before)));
    }
}

QTEST_MAIN(TestSkins)
#include "test_skins.moc"
