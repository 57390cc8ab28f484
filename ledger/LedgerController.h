#pragma once

#include "ledger/LedgerStatements.h"

#include <QObject>

#include <optional>

class QDateEdit;

namespace vadev {

class Dataset;
class LedgerGrid;
class TMainForm;
class Tdmfm;

// What the bottom panel does to the ledger: the refresh "全部记录", the quick query "查 询" with its
// filters, the month filter "只显示本月现金账" and the balance summary "查看收支余额".
class LedgerController final : public QObject {
    Q_OBJECT
public:
    explicit LedgerController(TMainForm &form);

    void refreshButtonClick();
    void queryButtonClick();
    void incomeFilterCheckClick(bool checked);
    void expenseFilterCheckClick(bool checked);
    void monthFilterCheckClick(bool checked);
    void balanceButtonClick();

    // The filters as the panel holds them; nothing when a date box cannot be read (after saying why).
    std::optional<QuickFilter> readFilter();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    LedgerGrid &grid();
    // The data module of this run, with the grid bound to its ledger view; nullptr before it exists.
    Tdmfm *dataModule();
    std::optional<QDate> readDate(QDateEdit *box);

    TMainForm &m_form;
};

} // namespace vadev
