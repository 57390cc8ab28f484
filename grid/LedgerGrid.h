#pragma once

#include "grid/ColumnFit.h"
#include "ledger/GridSource.h"
#include "ledger/LedgerColumns.h"
#include "ledger/LedgerModel.h"

#include <QPointer>
#include <QTableView>

#include <array>
#include <functional>
#include <vector>

class QMenu;

namespace vadev {

class Dataset;
class LedgerFooter;
class LedgerHeader;

// The ledger grid: a read-only table over the ledger view with two-level titles, sort marks, a footer
// row, an indicator column and the pop-up menu. Its current row and the dataset's current row follow
// each other both ways.
class LedgerGrid : public QTableView, public GridSource {
    Q_OBJECT
public:
    // The columns the pop-up menu hides and shows, in the menu's order.
    static constexpr std::array<int, 5> hideableColumns{unitColumn, receivedColumn, receivableColumn, paidColumn,
                                                        payableColumn};

    explicit LedgerGrid(QWidget *parent = nullptr);
    ~LedgerGrid() override;

    void setDataset(Dataset *dataset);
    LedgerModel &ledgerModel() { return m_model; }
    LedgerHeader &titles() { return *m_titles; }
    LedgerFooter &footer();

    // "PopupMenu1". Items of other features go before the separator that heads the five column items.
    QMenu &popupMenu() { return *m_menu; }
    QAction *columnItemsSeparator() const { return m_separator; }
    void insertMenuItem(QAction *action);
    QAction *hideItem(int column) const; // the pop-up item of one of the hideable columns, else nullptr

    // A click on a column title: sort by it and move the marks on.
    void titleClick(int column);
    // What a hide item does: hide the column or show it again in its place.
    void toggleColumn(int column);
    // The relative width each column is stretched by.
    double columnWeight(int column) const { return m_weights.at(static_cast<size_t>(column)); }

    // GridSource, for printing and export.
    Dataset *dataset() const override;
    int columnCount() const override;
    QString columnCaption(int column) const override;
    QString columnField(int column) const override;
    bool columnVisible(int column) const override;
    int columnWidth(int column) const override;
    Qt::Alignment columnAlignment(int column) const override;
    QString cellText(int row, int column) const override;
    QString footerFixedText(int column) const override;
    QString footerDisplayText(int column) const override;
    QColor rowBackground(int row) const override;
    void completeRows() override
    {
        if (m_beforeReadingEveryRow)
            m_beforeReadingEveryRow();
    }
    // What completeRows does: the owner of the load that fills the grid's dataset waits for it.
    void setBeforeReadingEveryRow(std::function<void()> wait) { m_beforeReadingEveryRow = std::move(wait); }

Q_SIGNALS:
    void cellClicked(int row);      // a click on any cell
    void rowDoubleClicked(int row); // a double-click on a row

protected:
    bool event(QEvent *event) override;
    void updateGeometries() override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::function<void()> m_beforeReadingEveryRow;
    void buildMenu();
    void openMenuFromKeyboard();
    void stretchColumns();
    void relayout();
    void settleScrollBars(int footerHeight);
    int minimumColumnWidth(int c) const;
    std::vector<ColumnClaim> columnClaims() const;
    void titleResized(int column, int oldSize, int newSize);
    void datasetCurrentChanged(int row);
    void modelReset();
    void fitVerticalRange(int position);
    void adoptFooter();
    void placeFooter();

    LedgerModel m_model;
    LedgerHeader *m_titles = nullptr;
    QPointer<LedgerFooter> m_footer;
    QRect m_footerRect; // in the grid's own coordinates
    QMenu *m_menu = nullptr;
    QAction *m_separator = nullptr;
    std::array<QAction *, hideableColumns.size()> m_hideItems{};
    std::array<double, LedgerModel::columns> m_weights{};
    double m_scale = 1.0;      // pixels per unit of weight at the last stretch
    int m_stretchedWidth = -1; // viewport width of the last stretch
    bool m_stretching = false;
    bool m_inGeometry = false;
    bool m_followCurrent = false;
};

// 宋体 at 14 pixels, with Chinese Song-style faces after it so that no Japanese glyph shapes appear.
QFont gridFont();

} // namespace vadev
