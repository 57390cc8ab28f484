// What a screen reader reads: every control's name, the footer row as named cells with values, the print
// preview's page counter; all through the accessibility interfaces, as the AT-SPI bridge reads them.
#include "support/DatasetGridSource.h"
#include "support/Fixture.h"
#include "support/MainWindowControls.h"

#include "app/TMainForm.h"
#include "backup/Tbeifen.h"
#include "grid/LedgerFooter.h"
#include "grid/LedgerGrid.h"
#include "report/GridPrintDocument.h"
#include "report/TExportProgress.h"
#include "report/TPrintGrid.h"
#include "report/TPrintPreview.h"
#include "users/Tchangepassfm.h"
#include "users/Tloginfm.h"
#include "users/Tuserglfm.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <functional>

using namespace vadev;
using vadev::test::DatasetGridSource;
using vadev::test::Fixture;

namespace {
QString name(QAccessibleInterface *iface)
{
    // A null interface reads as an empty name.
    return iface ? iface->text(QAccessible::Name) : QString();
}

// Every interface under root, depth first, as a screen reader walks the tree.
void walk(QAccessibleInterface *root, const std::function<void(QAccessibleInterface *)> &visit, int depth = 0)
{
    // The depth limit of 12 ends the walk on very deep or looping trees.
    if (!root || depth > 12)
        return;
    visit(root);
    for (int i = 0; i < root->childCount(); ++i)
        walk(root->child(i), visit, depth + 1);
}

QList<QPair<QString, QString>> footerCells(QAccessibleInterface *footer)
{
    QList<QPair<QString, QString>> cells;
    for (int i = 0; i < footer->childCount(); ++i) {
        QAccessibleInterface *cell = footer->child(i);
        cells.append({cell->text(QAccessible::Name), cell->text(QAccessible::Value)});
        // An inconsistent cell adds an extra "inconsistent" entry with its index, so the
        // comparison fails and shows which cell.
        if (footer->indexOfChild(cell) != i || cell->parent() != footer || cell->role() != QAccessible::Cell)
            cells.append({QStringLiteral("inconsistent"), QString::number(i)});
    }
    return cells;
}
} // namespace

class TestAccessibility : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void footerReadsAsNamedValues();
    void previewPageCounter();
    void everyControlHasAName();
};

void TestAccessibility::footerReadsAsNamedValues()
{
    Fixture f;
    f.addLine(QStringLiteral("收入"), QStringLiteral("2010-09-01"), QStringLiteral("a"), QString(), {100, 100, 0});
    f.addLine(QStringLiteral("收入"), QStringLiteral("2010-09-02"), QStringLiteral("b"), QString(), {50.5, 20, 30.5});
    f.addLine(QStringLiteral("支出"), QStringLiteral("2010-09-03"), QStringLiteral("c"), QString(),
              {0, 0, 0, 30, 30, 0});
    TMainForm form;
    form.setSignInId(-1);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.refresh();
    const vadev::test::MainWindowControls controls(form);
    controls.balanceButton->click();
    LedgerGrid &grid = *controls.DBGrid1;

    // Reachable from the window, as a screen reader walks it (a table lists only its cells).
    QAccessibleInterface *footer = nullptr;
    walk(QAccessible::queryAccessibleInterface(&form), [&](QAccessibleInterface *iface) {
        if (iface->role() == QAccessible::Footer)
            footer = iface;
    });
    QVERIFY(footer);
    QCOMPARE(footer->object(), &grid.footer());
    QCOMPARE(name(footer), QStringLiteral("合计"));
    QVERIFY(footer->text(QAccessible::Value).contains(QStringLiteral("收支合计余额：120.5(90)")));
    // From the three lines: income 100 + 50.5 = 150.5, received 100 + 20 = 120, receivable 30.5;
    // expense 30, all paid; balance 150.5 − 30 = 120.5, with 120 − 30 = 90 in brackets.
    const QList<QPair<QString, QString>> all{{"项 目 摘 要", "收支合计余额：120.5(90)"},
                                             {"合 计", "150.5"},
                                             {"已收金额", "120"},
                                             {"应收账款", "30.5"},
                                             {"合 计", "30"},
                                             {"已付金额", "30"},
                                             {"应付账款", "0"}};
    QCOMPARE(footerCells(footer), all);
    const QRect first = footer->child(0)->rect();
    // The first cell lies inside the footer on screen, and hit testing at its centre finds that
    // same cell.
    QVERIFY(QRect(grid.footer().mapToGlobal(QPoint(0, 0)), grid.footer().size()).contains(first));
    QCOMPARE(footer->childAt(first.center().x(), first.center().y()), footer->child(0));

    // A hidden column's cell is not read.
    grid.hideItem(5)->trigger();
    QList<QPair<QString, QString>> shown = all;
    // Hiding item 5 drops the third cell, 已收金额, from what is read.
    shown.removeAt(2);
    QCOMPARE(footerCells(footer), shown);
}

void TestAccessibility::previewPageCounter()
{
    Fixture f;
    // 120 lines are enough for the report to need at least two pages.
    for (int i = 0; i < 120; ++i)
        f.addLine(QStringLiteral("收入"), QStringLiteral("2010-09-16"), QStringLiteral("行%1").arg(i), QString(), {1});
    f.dm().ADOQuery15().setSql(QStringLiteral("select * from data order by day1"));
    f.dm().ADOQuery15().open();
    DatasetGridSource grid(f.dm().ADOQuery15());
    TPrintGrid component;
    component.setGrid(&grid);
    auto report = component.document();
    const int pages = report->pageCount();
    QVERIFY(pages >= 2);
    TPrintPreview preview(*report, component.printer());
    preview.show();
    auto *label = preview.findChild<QLabel *>(QStringLiteral("PageLabel"));
    QAccessibleInterface *counter = QAccessible::queryAccessibleInterface(label);
    QCOMPARE(name(counter), QStringLiteral("页码"));
    // The page number is read as the value while the name stays 页码, before and after turning the
    // page.
    QCOMPARE(counter->text(QAccessible::Value), QStringLiteral("第 1 页 / 共 %1 页").arg(pages));
    preview.NextButtonClick();
    QCOMPARE(name(counter), QStringLiteral("页码"));
    QCOMPARE(counter->text(QAccessible::Value), QStringLiteral("第 2 页 / 共 %1 页").arg(pages));
    QCOMPARE(counter->text(QAccessible::Description), counter->text(QAccessible::Value));
}

// Every control a user can reach, in every window, tells a screen reader what it is.
void TestAccessibility::everyControlHasAName()
{
    Fixture f;
    TMainForm form;
    Tloginfm login(&form);
    Tchangepassfm password(&form);
    Tuserglfm users(&form);
    Tbeifen backup(&form);
    TExportProgress progress(10, &form);
    DatasetGridSource grid(f.dm().ADOQuery15());
    TPrintGrid component;
    component.setGrid(&grid);
    auto report = component.document();
    TPrintPreview preview(*report, component.printer());

    QStringList unnamed;
    // The windows are checked without being shown.
    for (QWidget *window :
         std::initializer_list<QWidget *>{&form, &login, &password, &users, &backup, &progress, &preview}) {
        for (QWidget *w : window->findChildren<QWidget *>()) {
            const bool control = qobject_cast<QAbstractButton *>(w) || qobject_cast<QLineEdit *>(w) ||
                                 qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractSpinBox *>(w) ||
                                 qobject_cast<QAbstractItemView *>(w) || qobject_cast<QProgressBar *>(w);
            // Parts of a control are read through it: the edit inside a date box, a drop-down's list (a window
            // of its own), a table's titles and corner.
            if (!control || w->window() != window || w->objectName().startsWith(QLatin1String("qt_")) ||
                qobject_cast<QComboBox *>(w->parentWidget()) || qobject_cast<QAbstractSpinBox *>(w->parentWidget()) ||
                qobject_cast<QAbstractItemView *>(w->parentWidget()))
                continue;
            // Names of only spaces count as missing.
            if (name(QAccessible::queryAccessibleInterface(w)).trimmed().isEmpty())
                unnamed << QStringLiteral("%1 %2 (%3)")
                               .arg(QString::fromLatin1(window->metaObject()->className()), w->objectName(),
                                    QString::fromLatin1(w->metaObject()->className()));
        }
    }
    // Each missing name is listed as window class, object name and widget class.
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral("; "))));
}

QTEST_MAIN(TestAccessibility)
#include "test_accessibility.moc"
