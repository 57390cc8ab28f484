/*
 * Ties the main window's bottom panel to the ledger. Buttons, check boxes and filter edits are
 * connected to handlers, and each handler runs inside guarded and reaches the ledger view through
 * dataModule, which first binds the grid to that view. A query reads the filters and stops with a
 * warning on an unreadable date; otherwise it either narrows the rows already loaded or reopens
 * the view with new SQL. The month check box swaps the window's base query and stores the choice
 * in settings. The balance button turns the footer sums into the balance text under the summary
 * column.
 */
#include "ledger/LedgerController.h"

#include "app/ui_TMainForm.h"
#include "ui_EntryPanel.h"

#include "app/TMainForm.h"
#include "data/Tdmfm.h"
#include "data/mylib.h"
#include "ledger/EntryPanel.h"
#include "ledger/FooterSums.h"
#include "ledger/LedgerColumns.h"
#include "ledger/LedgerGrid.h"
#include "ledger/LedgerRefresh.h"
#include "ledger/LoadedLinesFilter.h"
#include "platform/BusyCursor.h"
#include "platform/Guard.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "users/Tloginfm.h" // TMainForm.h keeps a guarded pointer to it

#include <QKeyEvent>
#include <QRegularExpression>

namespace vadev {

namespace {
// Footer columns the balance reads.
constexpr int incomeTotalColumn = 4;
constexpr int receivedColumn = 5;
constexpr int expenseTotalColumn = 7;
constexpr int paidColumn = 8;
} // namespace

// The controller is a child of the form, so Qt deletes it together with the window, and m_form
// stays valid for the controller's whole life.
LedgerController::LedgerController(TMainForm &form) : QObject(&form), m_form(form)
{
    setObjectName(QStringLiteral("ledgerController"));
    Ui::TMainForm &ui = form.ui();
    connect(ui.refreshButton, &QPushButton::clicked, this, &LedgerController::refreshButtonClick);
    connect(ui.queryButton, &QPushButton::clicked, this, &LedgerController::queryButtonClick);
    // Every change of a filter text runs the query, typed or set by the program.
    connect(ui.summaryFilterEdit, &QLineEdit::textChanged, this, &LedgerController::queryButtonClick);
    connect(ui.unitFilterEdit, &QLineEdit::textChanged, this, &LedgerController::queryButtonClick);
    connect(ui.incomeFilterCheck, &QCheckBox::toggled, this, &LedgerController::incomeFilterCheckClick);
    connect(ui.expenseFilterCheck, &QCheckBox::toggled, this, &LedgerController::expenseFilterCheckClick);
    connect(ui.monthFilterCheck, &QCheckBox::toggled, this, &LedgerController::monthFilterCheckClick);
    connect(ui.balanceButton, &QPushButton::clicked, this, &LedgerController::balanceButtonClick);
    // With this filter on both date boxes, Return or Enter can jump to the entry panel; see
    // eventFilter.
    ui.fromDateEdit->installEventFilter(this);
    ui.toDateEdit->installEventFilter(this);
    // Each control's accessible name is its own caption. It is read through the generic text
    // property, so one loop serves buttons and check boxes alike.
    for (QWidget *w : std::initializer_list<QWidget *>{ui.refreshButton, ui.queryButton, ui.incomeFilterCheck,
                                                       ui.expenseFilterCheck, ui.dateFilterCheck,
                                                       ui.monthFilterCheck, ui.balanceButton})
        w->setAccessibleName(w->property("text").toString());
    // The data module is made after the main window; the grid meets its ledger view on the first show.
    connect(&form, &TMainForm::firstShown, this, [this] { dataModule(); });
    // Also called here, so a data module that already exists binds the grid at once. Until one
    // exists, this call returns nullptr and does nothing.
    dataModule();
}

LedgerGrid &LedgerController::grid()
{
    return *m_form.ui().DBGrid1;
}

Tdmfm *LedgerController::dataModule()
{
    // Rebinds only when the grid shows a different dataset, so repeated calls from every handler
    // leave an existing binding untouched.
    Tdmfm *dm = Tdmfm::instance();
    if (dm && grid().dataset() != &dm->ADOQuery15())
        grid().setDataset(&dm->ADOQuery15());
    return dm;
}

void LedgerController::refreshButtonClick()
{
    guarded(&m_form, [this] {
        Tdmfm *dm = dataModule();
        if (!dm)
            return;
        // The busy cursor lasts until the lambda returns, so it covers the whole refresh.
        const BusyCursor busy;
        refreshLedger(*dm, m_form.entryPanel(), m_form.baseQuery(), m_form.baseQueryParams());
    });
}

std::optional<QDate> LedgerController::readDate(QDateEdit *box)
{
    // Empty text and text that parseDate rejects end in the same path. The Error is swallowed, a
    // warning names the cause (no date, or the bad text), and the box takes the focus back so the
    // user can correct it.
    const QString text = trimmed(box->text());
    try {
        if (!text.isEmpty())
            return parseDate(text);
    } catch (const Error &) {
    }
    showWarning(&m_form, text.isEmpty() ? QStringLiteral("请输入查询日期！")
                                        : QStringLiteral("“%1”不是有效的日期，请按 yyyy-mm-dd 输入！").arg(text));
    box->setFocus(Qt::OtherFocusReason);
    return std::nullopt;
}

std::optional<QuickFilter> LedgerController::readFilter()
{
    Ui::TMainForm &ui = m_form.ui();
    QuickFilter filter;
    filter.summary = ui.summaryFilterEdit->text();
    filter.unit = ui.unitFilterEdit->text();
    filter.income = ui.incomeFilterCheck->isChecked();
    filter.expense = ui.expenseFilterCheck->isChecked();
    filter.byDate = ui.dateFilterCheck->isChecked();
    // Dates are read only when the date filter is on. The from box is read first, so when both
    // boxes are bad only its warning shows and neither date is set.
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
    guarded(&m_form, [this] {
        Tdmfm *dm = dataModule();
        if (!dm)
            return;
        // A date box that cannot be read stops here, before the rows shown are given up.
        const auto filter = readFilter();
        if (!filter)
            return;
        // The statement is built even when the in-memory path is taken, because showStoredRows
        // receives its SQL and parameters along with the narrowed rows.
        const SqlStatement statement = quickQueryStatement(*filter);
        Dataset &view = dm->ADOQuery15();
        // A keystroke narrows the lines already read, unless the file was written since they were.
        if (auto rows = quickQueryInMemory(view, *filter)) {
            view.showStoredRows(std::move(*rows), statement.sql, statement.params);
            return;
        }
        const BusyCursor busy;
        OpenQuery(view, statement.sql, statement.params);
    });
}

void LedgerController::incomeFilterCheckClick(bool checked)
{
    // The income and expense filters exclude each other. Checking one unchecks the other, whose
    // handler returns at once on false, so only one query runs. Unchecking a box by hand runs no
    // query.
    if (!checked)
        return;
    m_form.ui().expenseFilterCheck->setChecked(false);
    queryButtonClick();
}

void LedgerController::expenseFilterCheckClick(bool checked)
{
    if (!checked)
        return;
    m_form.ui().incomeFilterCheck->setChecked(false);
    queryButtonClick();
}

void LedgerController::monthFilterCheckClick(bool checked)
{
    guarded(&m_form, [&] {
        // When checked, the statement is built from today's date as the clock service gives it;
        // otherwise it covers all lines.
        const SqlStatement statement =
            checked ? monthStatement(services().clock->today()) : allLinesStatement();
        m_form.setBaseQuery(statement.sql, statement.params);
        m_form.refresh();
        // Stores the setting n0 as "no" when the month filter is on and as "yes" when it is off.
        services().settings->write(QStringLiteral("n0"), checked ? QStringLiteral("no") : QStringLiteral("yes"));
    });
}

void LedgerController::balanceButtonClick()
{
    guarded(&m_form, [this] {
        // Called only for its binding, so the model read next belongs to the current ledger view.
        dataModule();
        LedgerModel &model = grid().ledgerModel();
        // Footer values are parsed back from their display texts, the same strings the grid shows.
        const auto footer = [&](int column) { return parseFloat(model.footerDisplayText(column)); };
        const double received = footer(receivedColumn);
        const double paid = footer(paidColumn);
        const double income = footer(incomeTotalColumn);
        const double expense = footer(expenseTotalColumn);
        // The result goes into the summary column's fixed footer text, where setFooterFixedText
        // emits footerChanged; refresh then updates the window.
        model.setFooterFixedText(summaryColumn, balanceText(income, expense, received, paid));
        m_form.refresh();
    });
}

bool LedgerController::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Both keys count: the main Return key and the keypad Enter.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // The summary box can only take the focus while the entry panel shows; otherwise the date
            // box keeps the key for itself.
            EntryPanel &panel = m_form.entryPanel();
            if (panel.isVisible()) {
                panel.ui().summaryBox->setFocus(Qt::OtherFocusReason);
                // Returning true consumes the key, so the date box does not handle it as well.
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace vadev
