/*
 * Makes the ledger table read-only; a click selects one whole row, and never more than one.
 */
#include "ledger/LedgerGrid.h"

namespace vadev {

LedgerGrid::LedgerGrid(QWidget *parent) : QTableView(parent)
{
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAccessibleName(QStringLiteral("现金账"));
}

} // namespace vadev
