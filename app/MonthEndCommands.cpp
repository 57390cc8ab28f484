/*
 * Builds the 报表 menu and its toolbar button, and sends their four commands to three windows and a
 * CSV export. The constructor makes one QAction per command and adds each to the owner window, for
 * its shortcut, and to the menu. The menu is then handed to a new tool button, which placeButton
 * fits into the toolbar right after the print button. The three window commands first check
 * through dataModule that a ledger is open, then open or raise one window each, tracked by
 * QPointer members. Every command runs inside guarded, and the windows read ledger lines through
 * wholeLedger.
 */
#include "app/MonthEndCommands.h"

#include "app/OpenOrRaise.h"

#include "data/Dataset.h"
#include "data/Tdmfm.h"
#include "monthend/CsvWriter.h"
#include "monthend/WholeLedger.h"
#include "monthend/windows/CsvImportWindow.h"
#include "monthend/windows/MonthTotalsWindow.h"
#include "monthend/windows/UnitBalancesWindow.h"
#include "platform/Dialogs.h"
#include "platform/Error.h"
#include "platform/Guard.h"
#include "platform/Services.h"
#include "resources/ToolbarIcons.h"

#include <QAction>
#include <QFontMetrics>
#include <QMenu>
#include <QToolButton>

#include <algorithm>

namespace vadev {

namespace {
// Returns the shared data module and throws an Error with a message when there is none or it is
// not connected. Callers rely on the throw to stop before any window is made.
Tdmfm &dataModule()
{
    Tdmfm *dm = Tdmfm::instance();
    if (!dm || !dm->connected())
        throw Error(QStringLiteral("账本没有打开。"));
    return *dm;
}

// An existing window is shown and raised; otherwise make() makes one that deletes itself when closed.
template <typename Window, typename Make> Window *openOrRaise(QPointer<Window> &window, Make make)
{
    if (!window) {
        window = make();
        // With WA_DeleteOnClose the QPointer clears itself when the window closes, which is what
        // lets the next call make a fresh window.
        window->setAttribute(Qt::WA_DeleteOnClose);
        // Qt::Window makes the child of the main window a separate top-level window rather than a
        // widget painted inside its parent.
        window->setWindowFlag(Qt::Window);
    }
    bringToFront(window);
    return window;
}
} // namespace

MonthEndCommands::MonthEndCommands(QWidget *window, QToolButton *printButton, Hooks hooks)
    : QObject(window), m_window(window), m_hooks(std::move(hooks)), m_menu(new QMenu(QStringLiteral("报表"), window)),
      m_button(new QToolButton(printButton->parentWidget()))
{
    // Each entry's action is a reference to a member pointer, so the loop below fills
    // m_unitBalances and the others in place.
    const struct {
        QAction *&action;
        const char *text;
        const char *name;
        QKeySequence key;
        std::function<void()> run;
    } commands[] = {{m_unitBalances, "往来对账(&W)...", "unitBalancesAction", QKeySequence(Qt::Key_F7),
                     [this] { openUnitBalances(); }},
                    {m_monthTotals, "月度汇总(&M)...", "monthTotalsAction", QKeySequence(Qt::Key_F8),
                     [this] { openMonthTotals(); }},
                    {m_import, "导入CSV(&I)...", "importCsvAction", QKeySequence(QStringLiteral("Ctrl+I")),
                     [this] { openImport(); }},
                    {m_export, "导出CSV(&C)...", "exportCsvAction", QKeySequence(QStringLiteral("Ctrl+Shift+E")),
                     [this] { exportCsv(); }}};
    for (const auto &c : commands) {
        c.action = new QAction(QString::fromUtf8(c.text), window);
        c.action->setObjectName(QString::fromLatin1(c.name));
        c.action->setShortcut(c.key);
        // WindowShortcut lets the keys work anywhere in the owner window. That is why each action
        // is also added to the window and not only to the menu.
        c.action->setShortcutContext(Qt::WindowShortcut);
        connect(c.action, &QAction::triggered, this, c.run);
        window->addAction(c.action);
        m_menu->addAction(c.action);
    }
    // Separates the two report windows from the two CSV commands. It follows the loop because
    // m_import must already exist.
    m_menu->insertSeparator(m_import);
    m_menu->menuAction()->setObjectName(QStringLiteral("reportsMenu"));
    placeButton(printButton);
}

MonthEndCommands::~MonthEndCommands() = default;

void MonthEndCommands::placeButton(QToolButton *printButton)
{
    m_button->setObjectName(QStringLiteral("reportsButton"));
    m_button->setText(QStringLiteral("报表"));
    m_button->setAccessibleName(QStringLiteral("报表"));
    m_button->setToolTip(QStringLiteral("往来对账、月度汇总、导入导出CSV"));
    m_button->setStatusTip(m_button->toolTip());
    m_button->setIcon(toolbarIcon(ToolbarPicture::Reports));
    m_button->setIconSize(printButton->iconSize());
    m_button->setToolButtonStyle(printButton->toolButtonStyle());
    m_button->setAutoRaise(printButton->autoRaise());
    m_button->setPopupMode(QToolButton::InstantPopup);
    m_button->setMenu(m_menu);
    // The toolbar keeps its width: its buttons share it, the new one right after 打印报表.
    QWidget *bar = printButton->parentWidget();
    std::vector<QToolButton *> buttons;
    // m_button is a direct child of the same bar, so it is skipped here and inserted at its chosen
    // place below.
    for (QToolButton *b : bar->findChildren<QToolButton *>(Qt::FindDirectChildrenOnly))
        if (b != m_button)
            buttons.push_back(b);
    // Sorting by x gives the visible order, so the insert after printButton puts the new button to
    // its right whatever order the buttons were created in.
    std::sort(buttons.begin(), buttons.end(), [](QToolButton *a, QToolButton *b) { return a->x() < b->x(); });
    buttons.insert(std::find(buttons.begin(), buttons.end(), printButton) + 1, m_button);
    // Integer division: a 400-pixel bar with 7 buttons gives 57 pixels each, which leaves 1 pixel
    // unused at the right end.
    const int width = bar->width() / int(buttons.size());
    // Four characters (记记记记) under each picture still fit: the titles get a little smaller rather than cut short.
    QFont font = printButton->font();
    const int room = width - 4;
    // pointSizeF is -1 when the font was set in pixels; the size is then left as it is.
    if (font.pointSizeF() > 0)
        while (QFontMetrics(font).horizontalAdvance(QString(4, QChar(0x8BB0))) > room && font.pointSizeF() > 6)
            font.setPointSizeF(font.pointSizeF() - 0.25);
    int x = 0;
    for (QToolButton *b : buttons) {
        b->setFont(font);
        // Every button, old and new, gets the same width and the print button's height and row.
        b->setFixedSize(width, printButton->height());
        b->move(x, printButton->y());
        x += width;
    }
    m_button->show();
}

const Dataset &MonthEndCommands::wholeLedger()
{
    Tdmfm &dm = dataModule();
    // Made on first use and then kept, so every call hands wholeLedger the same spare Dataset.
    if (!m_spare)
        m_spare = std::make_unique<Dataset>(QStringLiteral("everyLine"));
    // The windows get this through a lambda, so each reads the ledger when it asks for it rather
    // than once when it is opened.
    return vadev::wholeLedger(dm.ledgerView(), *m_spare, dm.ledger());
}

UnitBalancesWindow *MonthEndCommands::openUnitBalances()
{
    UnitBalancesWindow *opened = nullptr;
    guarded(m_window, [this, &opened] {
        dataModule(); // no window without a ledger: the guard reports why
        opened = openOrRaise(m_unitWindow, [&] {
            return new UnitBalancesWindow([this]() -> const Dataset & { return wholeLedger(); }, m_hooks.showUnit,
                                          m_window);
        });
    });
    // Null when the guard caught an error, for example when no ledger is open.
    return opened;
}

MonthTotalsWindow *MonthEndCommands::openMonthTotals()
{
    MonthTotalsWindow *opened = nullptr;
    guarded(m_window, [this, &opened] {
        dataModule(); // no window without a ledger: the guard reports why
        opened = openOrRaise(m_monthWindow, [&] {
            return new MonthTotalsWindow([this]() -> const Dataset & { return wholeLedger(); }, m_window);
        });
    });
    return opened;
}

CsvImportWindow *MonthEndCommands::openImport()
{
    CsvImportWindow *opened = nullptr;
    guarded(m_window, [this, &opened] {
        Tdmfm &dm = dataModule();
        opened = openOrRaise(m_importWindow, [&] {
            // dm.ledger() is evaluated only when the window is made; raising an existing window
            // does not pass it again.
            return new CsvImportWindow([this]() -> const Dataset & { return wholeLedger(); }, dm.ledger(),
                                       m_hooks.refresh, m_window);
        });
    });
    return opened;
}

void MonthEndCommands::exportCsv()
{
    guarded(m_window, [this] {
        // Without a grid source nothing is written and no dialog is shown.
        if (!m_hooks.grid)
            return;
        FileRequest request;
        request.kind = FileRequest::Save;
        request.filter = QStringLiteral("CSV文件 (*.csv)");
        request.defaultSuffix = QStringLiteral("csv");
        const QString path = services().dialogs->chooseFile(m_window, request);
        // An empty path ends the command without writing anything or showing a message.
        if (path.isEmpty())
            return;
        // If writeGridCsv throws, the guard leaves the lambda, so the success message is shown
        // only after the write has returned.
        writeGridCsv(*m_hooks.grid, path);
        showMessage(m_window, QStringLiteral("已导出到“%1”。").arg(path));
    });
}

} // namespace vadev
