/*
 * Drives the ledger grid from the bottom panel: refresh, quick query, the income, expense and
 * month filters, and the balance line. Rows live in the data module's ledger view, and dataModule
 * binds the grid to that view on first use and hooks the signals from other desks. Every refresh
 * goes through a click on the refresh button. RefreshOnce can hold refreshes back, counting its
 * holders and running one refresh when the last of them ends. A background load may still be
 * reading rows, and the grid, a failure, a follow-up after another desk and the balance each
 * finish, cancel or wait for it.
 */
#include "app/LedgerController.h"

#include "ledger/ui_EntryPanel.h"

#include "data/Dataset.h"
#include "data/LedgerStore.h"
#include "data/Tdmfm.h"
#include "grid/LedgerGrid.h"
#include "ledger/BackgroundLoad.h"
#include "ledger/EntryLists.h"
#include "ledger/EntryPanel.h"
#include "ledger/FooterSums.h"
#include "ledger/LedgerColumns.h"
#include "ledger/LedgerRefresh.h"
#include "ledger/LoadedLinesFilter.h"
#include "platform/BusyCursor.h"
#include "platform/Guard.h"
#include "platform/Services.h"
#include "platform/Text.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalBlocker>

#include <utility>

namespace vadev {

LedgerController::LedgerController(const LedgerControls &controls, EntryPanel &entryPanel, QWidget *window)
    : QObject(window), m_controls(controls), m_entryPanel(entryPanel), m_lists(new EntryLists(entryPanel)),
      m_background(new BackgroundLoad(this)), m_window(window), m_baseQuery(LedgerQuery::allLines())
{
    setObjectName(QStringLiteral("ledgerController"));
    const LedgerControls &ui = m_controls;
    connect(ui.refreshButton, &QPushButton::clicked, this, &LedgerController::refreshButtonClick);
    connect(ui.queryButton, &QPushButton::clicked, this, &LedgerController::queryButtonClick);
    // Every change of a filter text runs the query, typed or set by the program.
    connect(ui.summaryFilterEdit, &QLineEdit::textChanged, this, &LedgerController::queryButtonClick);
    connect(ui.unitFilterEdit, &QLineEdit::textChanged, this, &LedgerController::queryButtonClick);
    connect(ui.incomeFilterCheck, &QCheckBox::toggled, this, &LedgerController::incomeFilterCheckClick);
    connect(ui.expenseFilterCheck, &QCheckBox::toggled, this, &LedgerController::expenseFilterCheckClick);
    connect(ui.monthFilterCheck, &QCheckBox::toggled, this, &LedgerController::monthFilterCheckClick);
    connect(ui.balanceButton, &QPushButton::clicked, this, &LedgerController::balanceButtonClick);
    // A balance clicked during the background read runs once the read ends; exchange clears the
    // flag so it runs only once.
    connect(m_background, &BackgroundLoad::finished, this, [this] {
        if (std::exchange(m_balanceWanted, false))
            balanceButtonClick();
    });
    // A read apart that failed is done here, where its error is told as a refresh's is.
    connect(m_background, &BackgroundLoad::failed, this, [this] {
        // The base query is loaded again here in full, and a waiting balance still runs afterwards
        // even if this load fails too.
        guarded(m_window, [this] {
            if (Tdmfm *dm = dataModule())
                dm->ledger().load(dm->ledgerView(), m_baseQuery);
        });
        if (std::exchange(m_balanceWanted, false))
            balanceButtonClick();
    });
    // Before the grid needs every row, the background read is finished at once so no row is
    // missing.
    ui.grid->setBeforeReadingEveryRow([this] { m_background->finishNow(); });
    ui.fromDateEdit->installEventFilter(this);
    ui.toDateEdit->installEventFilter(this);
    for (QWidget *w :
         std::initializer_list<QWidget *>{ui.refreshButton, ui.queryButton, ui.incomeFilterCheck, ui.expenseFilterCheck,
                                          ui.dateFilterCheck, ui.monthFilterCheck, ui.balanceButton})
        w->setAccessibleName(w->property("text").toString());
    // Binds the grid now if the data module already exists; later calls to dataModule bind it
    // otherwise.
    dataModule();
}

void LedgerController::refresh()
{
    // While a RefreshOnce lives, the request is only remembered, and the last holder to end runs
    // it.
    if (m_refreshHeld > 0) {
        m_refreshWanted = true;
        return;
    }
    m_controls.refreshButton->click();
}

LedgerController::RefreshOnce::RefreshOnce(LedgerController &ledger) : m_ledger(&ledger)
{
    ++m_ledger->m_refreshHeld;
}

LedgerController::RefreshOnce::~RefreshOnce()
{
    // A null pointer means the controller was deleted first. Otherwise each destruction lowers the
    // count, and only the outermost holder with a pending request refreshes.
    if (!m_ledger || --m_ledger->m_refreshHeld > 0 || !m_ledger->m_refreshWanted)
        return;
    m_ledger->m_refreshWanted = false;
    m_ledger->refresh();
}

void LedgerController::applyStoredMonthFilter()
{
    Settings &settings = *services().settings;
    if (!settings.keyExists())
        return;
    // The stored value reads inverted: "no" means the month filter is on and "yes" means off,
    // matching what monthFilterCheckClick writes. Any other value changes nothing.
    const QString n0 = settings.read(QStringLiteral("n0"));
    if (n0 == QLatin1String("no")) {
        // Ticking the box runs the month filter exactly as a click does.
        m_controls.monthFilterCheck->setChecked(true);
        refresh();
    } else if (n0 == QLatin1String("yes")) {
        // The base query is reset here because unticking a box that is already off emits no
        // toggled signal.
        setBaseQuery(LedgerQuery::allLines());
        m_controls.monthFilterCheck->setChecked(false);
        refresh();
    }
}

LedgerGrid &LedgerController::grid()
{
    return *m_controls.grid;
}

Tdmfm *LedgerController::dataModule()
{
    Tdmfm *dm = Tdmfm::instance();
    // Comparing the grid's dataset with the view binds each view once, and UniqueConnection keeps
    // repeat calls from doubling the hooks.
    if (dm && grid().dataset() != &dm->ledgerView()) {
        grid().setDataset(&dm->ledgerView());
        connect(dm, &Tdmfm::ledgerChangedElsewhere, this, &LedgerController::followOtherDesks, Qt::UniqueConnection);
        connect(dm, &Tdmfm::linesChangedElsewhere, m_lists, &EntryLists::followChange, Qt::UniqueConnection);
    }
    return dm;
}

void LedgerController::followOtherDesks()
{
    guarded(m_window, [this] {
        Tdmfm *dm = dataModule();
        if (!dm)
            return;
        Dataset &view = dm->ledgerView();
        if (!view.isOpen())
            return;
        const int keyField = view.fieldIndex(QStringLiteral("id"));
        // The current line is remembered by its id value so it can be found again after the
        // reload, even if rows moved.
        const QVariant current = view.recNo() >= 0 && keyField >= 0 ? view.value(view.recNo(), keyField) : QVariant();
        // Every line is read here: a read still under way in the background is not wanted any more.
        m_background->cancel();
        // The query the view last showed is kept; without one the base query is used.
        dm->ledger().load(view, view.shownQuery().value_or(m_baseQuery));
        const int row = current.isValid() ? view.findKey(current) : -1;
        if (row >= 0)
            view.setRecNo(row);
    });
}

void LedgerController::refreshButtonClick()
{
    guarded(m_window, [this] {
        Tdmfm *dm = dataModule();
        if (!dm)
            return;
        const BusyCursor busy;
        refreshLedger(*dm, *m_lists, *m_background, m_baseQuery);
    });
}

std::optional<QDate> LedgerController::readDate(QDateEdit *box)
{
    // Empty text and text that parseDate rejects both end in a warning with the focus on that box;
    // an empty box is never read as "no limit".
    const QString text = trimmed(box->text());
    try {
        if (!text.isEmpty())
            return parseDate(text);
    } catch (const Error &) {
    }
    showWarning(m_window, text.isEmpty() ? QStringLiteral("请输入查询日期！")
                                         : QStringLiteral("“%1”不是有效的日期，请按 yyyy-mm-dd 输入！").arg(text));
    box->setFocus(Qt::OtherFocusReason);
    return std::nullopt;
}

std::optional<QuickFilter> LedgerController::readFilter()
{
    const LedgerControls &ui = m_controls;
    QuickFilter filter;
    filter.summary = ui.summaryFilterEdit->text();
    filter.unit = ui.unitFilterEdit->text();
    filter.income = ui.incomeFilterCheck->isChecked();
    filter.expense = ui.expenseFilterCheck->isChecked();
    filter.byDate = ui.dateFilterCheck->isChecked();
    // Dates are read only when the date filter is ticked. The from date is read and reported
    // before the to date, so one warning shows at a time.
    if (filter.byDate) {
        const auto from = readDate(ui.fromDateEdit);
        if (!from)
            return std::nullopt;
        const auto to = readDate(ui.toDateEdit);
        if (!to)
            return std::nullopt;
        filter.from = *from;
        filter.to = *to;
    }
    return filter;
}

void LedgerController::queryButtonClick()
{
    guarded(m_window, [this] {
        Tdmfm *dm = dataModule();
        if (!dm)
            return;
        // A date box that cannot be read stops here, before the rows shown are given up.
        if (const auto filter = readFilter())
            runQuery(*filter);
    });
}

void LedgerController::runQuery(const QuickFilter &filter)
{
    Tdmfm *dm = dataModule();
    if (!dm)
        return;
    const LedgerQuery query = quickQuery(filter);
    Dataset &view = dm->ledgerView();
    // A keystroke narrows the lines already read, unless the ledger was written since they were.
    if (auto rows = queryInMemory(view, dm->ledger(), query)) {
        view.showStoredRows(std::move(*rows), query);
        return;
    }
    const BusyCursor busy;
    dm->ledger().load(view, query);
}

void LedgerController::showUnit(const QString &unit)
{
    guarded(m_window, [&] {
        // Signals are blocked so that clearing the texts and unticking the boxes do not each start
        // a query; only the runQuery at the end runs.
        const QSignalBlocker summary(m_controls.summaryFilterEdit);
        const QSignalBlocker unitBox(m_controls.unitFilterEdit);
        m_controls.summaryFilterEdit->clear();
        m_controls.unitFilterEdit->setText(unit);
        for (QCheckBox *check : {m_controls.incomeFilterCheck, m_controls.expenseFilterCheck,
                                 m_controls.dateFilterCheck, m_controls.monthFilterCheck}) {
            const QSignalBlocker quiet(check);
            check->setChecked(false);
        }
        QuickFilter filter;
        filter.unit = unit;
        filter.wholeUnit = true;
        runQuery(filter);
    });
}

void LedgerController::incomeFilterCheckClick(bool checked)
{
    // Unticking does not query. Ticking clears the other box, whose handler then gets false and
    // returns at once, so exactly one query runs.
    if (!checked)
        return;
    m_controls.expenseFilterCheck->setChecked(false);
    queryButtonClick();
}

void LedgerController::expenseFilterCheckClick(bool checked)
{
    if (!checked)
        return;
    m_controls.incomeFilterCheck->setChecked(false);
    queryButtonClick();
}

void LedgerController::monthFilterCheckClick(bool checked)
{
    guarded(m_window, [&] {
        setBaseQuery(checked ? LedgerQuery::month(services().clock->today()) : LedgerQuery::allLines());
        refresh();
        services().settings->write(QStringLiteral("n0"), checked ? QStringLiteral("no") : QStringLiteral("yes"));
    });
}

void LedgerController::balanceButtonClick()
{
    guarded(m_window, [this] {
        dataModule();
        LedgerModel &model = grid().ledgerModel();
        // The balance is of the real sums: it waits for the rest of the load.
        if (model.footerCounting() && m_background->running()) {
            m_balanceWanted = true;
            return;
        }
        const auto sum = [&](int column) -> const FixedSum & { return model.footerExactSum(column); };
        // balanceText is given the exact sums of income total, expense total, received and paid,
        // and its text goes into the summary column's footer.
        model.setFooterFixedText(summaryColumn, balanceText(sum(incomeTotalColumn), sum(expenseTotalColumn),
                                                            sum(receivedColumn), sum(paidColumn)));
        refresh();
    });
}

bool LedgerController::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Only Return and Enter presses on the watched date boxes are taken; every other event
        // goes on to the boxes.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // The summary box can only take the focus while the entry panel shows; otherwise the date
            // box keeps the key for itself.
            EntryPanel &panel = m_entryPanel;
            if (panel.isVisible()) {
                panel.ui().summaryBox->setFocus(Qt::OtherFocusReason);
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace vadev
