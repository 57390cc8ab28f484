#pragma once

#include "data/LedgerQuery.h"
#include "ledger/QuickFilter.h"

#include <QObject>
#include <QPointer>

#include <optional>

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

namespace vadev {

class Dataset;
class BackgroundLoad;
class EntryLists;
class EntryPanel;
class LedgerGrid;
class Tdmfm;

// The bottom panel's controls and the grid; the main window owns them.
struct LedgerControls {
    QPushButton *refreshButton;
    QPushButton *queryButton;
    QPushButton *balanceButton;
    QLineEdit *summaryFilterEdit;
    QLineEdit *unitFilterEdit;
    QCheckBox *incomeFilterCheck;
    QCheckBox *expenseFilterCheck;
    QCheckBox *dateFilterCheck;
    QCheckBox *monthFilterCheck;
    QDateEdit *fromDateEdit;
    QDateEdit *toDateEdit;
    LedgerGrid *grid;
};

// What the bottom panel does to the ledger: the refresh "全部记录", the quick query "查 询" with its
// filters, the month filter "只显示本月现金账" and the balance summary "查看收支余额".
class LedgerController final : public QObject {
    Q_OBJECT
public:
    // window: parent of the messages; entryPanel: whose lists the refresh fills.
    LedgerController(const LedgerControls &controls, EntryPanel &entryPanel, QWidget *window);

    // The query the refresh loads.
    const LedgerQuery &baseQuery() const { return m_baseQuery; }
    void setBaseQuery(const LedgerQuery &query) { m_baseQuery = query; }
    // Every part brings the ledger up to date through a click on "全部记录".
    void refresh();
    // While one lives, refreshes wait and then run once: a sign-in that applies the month filter and then
    // shows the ledger reads it once.
    class RefreshOnce {
    public:
        explicit RefreshOnce(LedgerController &ledger);
        ~RefreshOnce();
        RefreshOnce(const RefreshOnce &) = delete;
        RefreshOnce &operator=(const RefreshOnce &) = delete;

    private:
        QPointer<LedgerController> m_ledger;
    };
    // The month filter as the stored preference "n0" has it; nothing without a stored preference.
    void applyStoredMonthFilter();
    // The grid shows the data module's ledger view once there is a data module.
    void bindLedgerView() { dataModule(); }

    void refreshButtonClick();
    void queryButtonClick();
    void incomeFilterCheckClick(bool checked);
    void expenseFilterCheckClick(bool checked);
    void monthFilterCheckClick(bool checked);
    void balanceButtonClick();
    // Shows every line of one unit (its whole name, letter case aside): the other filters are cleared.
    void showUnit(const QString &unit);

    // The filters as the panel holds them; nothing when a date box cannot be read (after saying why).
    std::optional<QuickFilter> readFilter();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    LedgerGrid &grid();
    // The data module of this run, with the grid bound to its ledger view; nullptr before it exists.
    Tdmfm *dataModule();
    std::optional<QDate> readDate(QDateEdit *box);
    // Loads again what the grid shows after another desk changed the ledger, keeping the current line.
    void followOtherDesks();
    void runQuery(const QuickFilter &filter);

    LedgerControls m_controls;
    EntryPanel &m_entryPanel;
    EntryLists *m_lists; // owned by the panel
    BackgroundLoad *m_background;
    QWidget *m_window;
    LedgerQuery m_baseQuery;
    int m_refreshHeld = 0;
    bool m_refreshWanted = false;
    bool m_balanceWanted = false; // clicked while the sums were still counting
};

} // namespace vadev
