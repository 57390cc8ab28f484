#pragma once

#include <QTableView>

namespace vadev {

// The ledger grid: a read-only table over the ledger view.
class LedgerGrid : public QTableView {
    Q_OBJECT
public:
    explicit LedgerGrid(QWidget *parent = nullptr);
};

} // namespace vadev
