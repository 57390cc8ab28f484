// The printed ledger: pages rendered to PDF and read back, the fixed settings with the date substitution,
// on-demand page layout, and the preview opened from the toolbar button and the pop-up item.
#include "support/DatasetGridSource.h"
#include "support/Fixture.h"

#include "app/TMainForm.h"
#include "grid/LedgerGrid.h"
#include "report/GridPrintDocument.h"
#include "report/PdfTextMap.h"
#include "report/PrintExportActions.h"
#include "report/TPrintGrid.h"
#include "report/TPrintPreview.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace vadev;
using vadev::test::DatasetGridSource;
using vadev::test::Fixture;

namespace {
constexpr qreal mmPoints = 72 / 25.4;

// Every third line (i % 3 == 2) is an expense, so 150 lines give 100 income and 50 expense; days
// cycle through the first 28 of August 2010.
void addLines(Fixture &f, int count, const QString &lastSummary = QString())
{
    // One transaction around all inserts, so hundreds of lines don't each commit separately.
    f.dm().ADOConnection1().exec(QStringLiteral("BEGIN"));
    for (int i = 0; i < count; ++i) {
        const bool income = i % 3 != 2;
        const QString summary =
            i == count - 1 && !lastSummary.isEmpty() ? lastSummary : QStringLiteral("摘要%1").arg(i + 1);
        const QString day = QDate(2010, 8, 1).addDays(i % 28).toString(Qt::ISODate);
        if (income)
            f.addLine(QStringLiteral("收入"), day, summary, QStringLiteral("华兴商贸"), {100.5 + i, 100, 0.5 + i});
        else
            f.addLine(QStringLiteral("支出"), day, summary, QStringLiteral("宏达物流"), {0, 0, 0, 30, 30, 0});
    }
    f.dm().ADOConnection1().exec(QStringLiteral("COMMIT"));
    // Reopened in id order, so rows print in the order they were added.
    f.dm().ADOQuery15().setSql(QStringLiteral("select * from data order by id"));
    f.dm().ADOQuery15().open();
}

// The pages of a PDF as text, exactly as a reader copies it out: no normalisation.
QStringList pdfPages(const QString &path)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"),
                  {QStringLiteral("-raw"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    // On a 30-second timeout the result is empty, which fails the callers' page-count checks.
    if (!process.waitForFinished(30000))
        return {};
    QString text = QString::fromUtf8(process.readAllStandardOutput());
    // pdftotext ends each page with a form feed, which leaves an empty piece after the last one;
    // it is dropped.
    QStringList pages = text.split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

struct Word {
    QString text;
    QRectF box;
};

// Every word of page 1 with its box in points (pdftotext -bbox).
QList<Word> pdfWords(const QString &path)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
                                                QStringLiteral("-l"), QStringLiteral("1"), path, QStringLiteral("-")});
    // The exit is not checked; no output simply yields an empty list, which the callers test for.
    process.waitForFinished(30000);
    const QString html = QString::fromUtf8(process.readAllStandardOutput());
    // Captures xMin, yMin, xMax, yMax and the word text; static, so the pattern is compiled once.
    static const QRegularExpression word(
        QStringLiteral(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    QList<Word> words;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        words.push_back({m.captured(5), QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                               QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))});
    }
    return words;
}

QString printToPdf(TPrintGrid &component, const QString &path)
{
    auto report = component.document();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    // Uses the component's own page layout, so the PDF has the paper and margins the component
    // lays out for.
    printer.setPageLayout(component.printer().pageLayout());
    report->print(printer);
    return path;
}

QString collapsed(QString text)
{
    // Collapses every run of whitespace, line breaks included, to one space so phrases split
    // across lines still match.
    return text.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
}
} // namespace

class TestPrint : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void printedPagesReadBack();
    void printedTextReadsAsWritten();
    void textMapRadicals_data();
    void textMapRadicals();
    void pageGeometry();
    void emptyLedgerPrintsTitlesAndFooter();
    void layoutOnDemand();
    void previewFromToolbarAndPopup();
    void mainWindowMenuAndButton();
};

void TestPrint::printedPagesReadBack()
{
    Fixture f;
    addLines(f, 150, QStringLiteral("第一行\n第二行\n第三行"));
    DatasetGridSource grid(f.dm().ADOQuery15());
    grid.setFooterText(QStringLiteral("收支合计余额：120.5(90)"));
    TPrintGrid component;
    component.setGrid(&grid);
    component.setSubstitutions({{QStringLiteral("%[Today]"), QStringLiteral("2010-09-16")}});
    const QStringList pages = pdfPages(printToPdf(component, f.path(QStringLiteral("report.pdf"))));
    QVERIFY2(pages.size() >= 3, qPrintable(QString::number(pages.size())));

    const QString title = QStringLiteral("Zenlo财务软件 https://www.zenlo.example");
    for (int i = 0; i < pages.size(); ++i) {
        const QString page = collapsed(pages[i]);
        // The leading space is cut off, so page 1 must begin with "Page. 1 " and not match "Page.
        // 10".
        QVERIFY2(page.startsWith(QStringLiteral(" Page. %1 ").arg(i + 1).mid(1)), qPrintable(page.left(80)));
        QVERIFY2(page.contains(title), qPrintable(page.left(200)));
        QVERIFY(page.contains(QStringLiteral("收支类别")));
    }
    const QString all = collapsed(pages.join(QLatin1Char(' ')));
    QCOMPARE(all.count(QStringLiteral("财 务 报 表")), 1);
    // The date placeholder is replaced once, in the closing text, not on every page.
    QCOMPARE(all.count(QStringLiteral("2010-09-16")), 1);
    QVERIFY(all.indexOf(QStringLiteral("财 务 报 表")) < all.indexOf(QStringLiteral("摘要1 ")));
    QVERIFY(collapsed(pages[0]).indexOf(QStringLiteral("财 务 报 表")) < collapsed(pages[0]).indexOf(title));
    // Rows in their order, the multi-line summary whole, the footer with sums and the balance text, then the date.
    QVERIFY(all.indexOf(QStringLiteral("摘要149 ")) < all.indexOf(QStringLiteral("第一行")));
    QVERIFY(all.contains(QStringLiteral("第二行")) && all.contains(QStringLiteral("第三行")));
    QVERIFY(all.indexOf(QStringLiteral("第三行")) < all.indexOf(QStringLiteral("收支合计余额：120.5(90)")));
    QVERIFY(all.indexOf(QStringLiteral("收支合计余额：120.5(90)")) < all.indexOf(QStringLiteral("2010-09-16")));
    // The income lines' first amount, 100.5 + i, summed over the 100 income i: 100 × 100.5 + 7400
    // = 17450.
    QVERIFY(all.contains(QStringLiteral("17450"))); // the income sum of the 100 income lines
    QVERIFY(collapsed(pages.last()).contains(QStringLiteral("2010-09-16")));

    // The stored text keeps its placeholder for the next print.
    QCOMPARE(component.settings().afterGrid.last().text, QStringLiteral("%[Today]"));
}

void TestPrint::printedTextReadsAsWritten()
{
    Fixture f;
    addLines(f, 60); // 40 income and 20 expense lines
    // Words whose ideographs are also Kangxi radicals (入, 支, 出 ...), as the shop types them.
    f.addLine(QStringLiteral("收入"), QStringLiteral("2010-09-01"), QStringLiteral("入库 大米 一斤"),
              QStringLiteral("山水"), {1, 1});
    f.dm().ADOQuery15().open();
    DatasetGridSource grid(f.dm().ADOQuery15());
    TPrintGrid component;
    component.setGrid(&grid);
    const QString text = pdfPages(printToPdf(component, f.path(QStringLiteral("words.pdf")))).join(QLatin1Char('\n'));
    // 40 income lines from addLines plus the one added here; the spaced title "收  入" does not
    // match.
    QCOMPARE(text.count(QStringLiteral("收入")), 41); // each income line's category (the title is "收  入")
    QCOMPARE(text.count(QStringLiteral("支出")), 20);
    QVERIFY(text.contains(QStringLiteral("入库 大米 一斤")));
    QVERIFY(text.contains(QStringLiteral("山水")));
    // No character may fall in the radical range U+2E80 to U+2FDF; each must read as the ordinary
    // ideograph.
    for (const QChar c : text)
        QVERIFY2(c.unicode() < 0x2E80 || c.unicode() > 0x2FDF,
                 qPrintable(QStringLiteral("radical U+%1 in the text").arg(c.unicode(), 4, 16, QLatin1Char('0'))));
}

void TestPrint::textMapRadicals_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("expected");
    // A single-code entry and array entries are rewritten to ideographs, with hex digits in either
    // case.
    QTest::newRow("one glyph") << QByteArray("<0005> <0005> <2F0A>") << QByteArray("<0005> <0005> <5165>");
    QTest::newRow("listed glyphs") << QByteArray("<0003> <0005> [<6536> <2F0A> <2F40> ]")
                                   << QByteArray("<0003> <0005> [<6536> <5165> <652F> ]");
    QTest::newRow("lower-case digits") << QByteArray("<0005> <0005> <2f0a>") << QByteArray("<0005> <0005> <5165>");
    QTest::newRow("ideographs stay") << QByteArray("<0001> <0002> [<6536> <5165> ]")
                                     << QByteArray("<0001> <0002> [<6536> <5165> ]");
    // A run maps glyphs to consecutive codes: changing its first code would shift all the others.
    QTest::newRow("run left alone") << QByteArray("<0010> <001A> <2F00>") << QByteArray("<0010> <001A> <2F00>");
    QTest::newRow("radical without ideograph")
        << QByteArray("<0007> <0007> <2E80>") << QByteArray("<0007> <0007> <2E80>");
}

void TestPrint::textMapRadicals()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, expected);
    // Wraps one bfrange entry in a minimal text-map object, so only the entry differs between
    // input and expected output.
    const auto map = [](const QByteArray &entry) {
        return QByteArray("5 0 obj\n<< /Length 99 >>\nstream\n/CIDInit /ProcSet findresource begin\n"
                          "/CMapName /Adobe-Identity-UCS def\n2 beginbfrange\n<0000> <0000> <0000>\n") +
               entry + "\nendbfrange\nendcmap\nendstream\nendobj\n";
    };
    // Outside a text map the same bytes are content (a compressed stream may hold anything) and stay.
    const QByteArray content = "6 0 obj\n<< /Length 20 >>\nstream\n<0005> <0005> <2F0A>\nendstream\n";
    // Content objects on both sides of the map carry the same bytes, which must stay untouched.
    const QByteArray pdf = content + map(line) + content;
    const QByteArray repaired = withIdeographsForRadicals(pdf);
    QCOMPARE(repaired, content + map(expected) + content);
    // Each replacement has the same length as what it replaces, so object offsets in the file stay
    // valid.
    QCOMPARE(repaired.size(), pdf.size()); // no object moves
}

void TestPrint::pageGeometry()
{
    Fixture f;
    addLines(f, 3);
    DatasetGridSource grid(f.dm().ADOQuery15());
    // Columns twice their normal width, forcing the printout to scale the grid down.
    grid.setWidthScale(2.0); // a grid far wider than the paper
    TPrintGrid component;
    component.setGrid(&grid);
    const QString path = printToPdf(component, f.path(QStringLiteral("geometry.pdf")));
    const QList<Word> words = pdfWords(path);
    QVERIFY(!words.isEmpty());
    const QSizeF paper = component.printer().pageLayout().fullRectPoints().size();
    const qreal margin = 20 * mmPoints;
    const auto header = std::find_if(words.begin(), words.end(), [](const Word &w) { return w.text == "Page."; });
    QVERIFY(header != words.end());
    // The page header sits within 6 points of the 20 mm top margin.
    QVERIFY2(qAbs(header->box.top() - margin) < 6, qPrintable(QString::number(header->box.top())));
    QVERIFY(qAbs((header->box.left() + header->box.right()) / 2 + 4 - paper.width() / 2) < 12);
    // Everything between the margins: the grid was scaled down to the page width.
    qreal right = 0;
    for (const Word &w : words) {
        // No word may start left of or above the margins, allowing one point of rounding.
        QVERIFY2(w.box.left() >= margin - 1 && w.box.top() >= margin - 1, qPrintable(w.text));
        right = std::max(right, w.box.right());
    }
    QVERIFY(right <= paper.width() - margin + 1);
    // The rightmost word lies within 40 points of the right margin, so the grid is scaled to fit,
    // not shrunk further.
    QVERIFY(right > paper.width() - margin - 40); // and it fills the width
}

void TestPrint::emptyLedgerPrintsTitlesAndFooter()
{
    Fixture f;
    // With no lines, one page still prints the titles and a footer of zero sums.
    addLines(f, 0);
    DatasetGridSource grid(f.dm().ADOQuery15());
    TPrintGrid component;
    component.setGrid(&grid);
    component.setSubstitutions({{QStringLiteral("%[Today]"), QStringLiteral("2010-09-16")}});
    const QStringList pages = pdfPages(printToPdf(component, f.path(QStringLiteral("empty.pdf"))));
    QCOMPARE(pages.size(), 1);
    const QString page = collapsed(pages[0]);
    QVERIFY(page.contains(QStringLiteral("应付账款")));
    QVERIFY(page.indexOf(QStringLiteral("应付账款")) < page.indexOf(QStringLiteral("0 0 0 0 0 0")));
    QVERIFY(page.contains(QStringLiteral("2010-09-16")));
}

void TestPrint::layoutOnDemand()
{
    Fixture f;
    addLines(f, 400);
    DatasetGridSource grid(f.dm().ADOQuery15());
    TPrintGrid component;
    component.setGrid(&grid);
    auto report = component.document();
    // Asking for page 0 lays out only enough to answer; fewer than three pages are known and
    // layout is unfinished.
    QVERIFY(report->hasPage(0));
    QVERIFY(!report->isComplete());
    QVERIFY(report->knownPages() < 3);
    // pageCount forces the whole layout to finish.
    const int pages = report->pageCount();
    QVERIFY(report->isComplete());
    QVERIFY(pages >= 5);
    // Page indices run from 0, so index pages lies past the last one.
    QVERIFY(!report->hasPage(pages));

    // The same breaks when laid out in small steps as in one go.
    auto stepwise = component.document();
    // Calls paginate with 7 until it reports the layout done; the breaks must match the one-go
    // layout.
    while (!stepwise->paginate(7)) {
    }
    QCOMPARE(stepwise->knownPages(), pages);
}

void TestPrint::previewFromToolbarAndPopup()
{
    Fixture f;
    addLines(f, 200);
    DatasetGridSource grid(f.dm().ADOQuery15());
    QWidget window;
    auto *button = new QToolButton(&window);
    button->setText(QStringLiteral("打印报表"));
    PrintExportActions actions(&window, button, &grid);

    int shown = 0;
    QString firstLabel;
    QString lastLabel;
    bool priorAtFirst = true;
    // The timer fires inside the preview's modal loop; click returns only after the preview
    // closes, which is why shown is checked afterwards.
    const auto inspect = [&] {
        auto *preview = qobject_cast<TPrintPreview *>(QApplication::activeModalWidget());
        // Without a modal preview nothing is counted, so the shown checks fail.
        if (!preview)
            return;
        const auto child = [&](const char *name) { return preview->findChild<QWidget *>(QString::fromLatin1(name)); };
        auto *label = qobject_cast<QLabel *>(child("PageLabel"));
        auto *next = qobject_cast<QToolButton *>(child("NextButton"));
        auto *prior = qobject_cast<QToolButton *>(child("PriorButton"));
        ++shown;
        firstLabel = label->text();
        // The previous-page button must be disabled on page 1.
        priorAtFirst = prior->isEnabled();
        next->click();
        QCOMPARE(preview->currentPage(), 1);
        // Waits until the label drops its '?', which it shows while the page total is still
        // unknown.
        QTRY_VERIFY(!label->text().contains(QLatin1Char('?')));
        // Clicking next until it disables reaches the last page, whose label must show the full
        // count.
        while (next->isEnabled())
            next->click();
        lastLabel = label->text();
        prior->click();
        preview->setZoom(100);
        qobject_cast<QToolButton *>(child("CloseButton"))->click();
    };

    QTimer::singleShot(0, this, inspect);
    button->click();
    QCOMPARE(shown, 1);
    QVERIFY(firstLabel.startsWith(QStringLiteral("第 1 页 / 共 ")));
    QVERIFY(!priorAtFirst);
    const int pages = actions.PrintGrid1().document()->pageCount();
    QCOMPARE(lastLabel, QStringLiteral("第 %1 页 / 共 %1 页").arg(pages));
    QCOMPARE(actions.PrintGrid1().grid(), &grid);
    QCOMPARE(actions.PrintGrid1().substitutions(),
             Substitutions({{QStringLiteral("%[Today]"), QStringLiteral("2010-09-16")}}));

    // The pop-up item presses the toolbar button.
    QSignalSpy pressed(button, &QToolButton::clicked);
    QTimer::singleShot(0, this, inspect);
    actions.N5()->trigger();
    QCOMPARE(shown, 2);
    QCOMPARE(pressed.size(), 1);
}

void TestPrint::mainWindowMenuAndButton()
{
    Fixture f;
    addLines(f, 120);
    TMainForm form;
    form.setSignInId(-1);
    form.show();
    form.refresh();
    auto *grid = form.findChild<LedgerGrid *>(QStringLiteral("DBGrid1"));
    QCOMPARE(form.printExport().grid(), static_cast<GridSource *>(grid));

    // "导出Excel" and "打印报表" stand together, then the 报表 submenu, before the separator of the column items.
    const QList<QAction *> items = form.PopupMenu1().actions();
    // indexOf returns -1 when the Excel item is absent, checked before the neighbours are read.
    const auto excel = items.indexOf(form.printExport().Excel1());
    QVERIFY(excel >= 0);
    QCOMPARE(items.at(excel + 1), form.printExport().N5());
    QVERIFY(items.at(excel + 2)->menu());
    QCOMPARE(items.at(excel + 3), grid->columnItemsSeparator());

    QString label;
    QTimer::singleShot(0, this, [&] {
        if (auto *preview = qobject_cast<TPrintPreview *>(QApplication::activeModalWidget())) {
            auto *pages = preview->findChild<QLabel *>(QStringLiteral("PageLabel"));
            // If layout never finishes, the label stays empty and the comparison below fails with
            // a readable difference.
            const bool laidOut = QTest::qWaitFor([&] { return !pages->text().contains(QLatin1Char('?')); });
            label = laidOut ? pages->text() : QString();
            preview->reject();
        }
    });
    // The click returns after the preview is rejected inside the timer callback.
    form.findChild<QToolButton *>(QStringLiteral("ToolButton22"))->click();
    const int pages = form.printExport().PrintGrid1().document()->pageCount();
    QVERIFY(pages >= 2);
    QCOMPARE(label, QStringLiteral("第 1 页 / 共 %1 页").arg(pages));
}

QTEST_MAIN(TestPrint)
#include "test_print.moc"
