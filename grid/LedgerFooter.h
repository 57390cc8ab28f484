#pragma once

#include "grid/FittedText.h"

#include <QWidget>

class QHeaderView;

namespace vadev {

class LedgerModel;

// The footer row under the grid's rows: one cell per column, aligned with the titles above it.
class LedgerFooter final : public QWidget {
    Q_OBJECT
public:
    static const QColor &colour();
    static constexpr int cellCount = 10; // one per ledger column

    LedgerFooter(QHeaderView &header, QWidget *parent = nullptr);
    void setModel(LedgerModel *model);
    // Where the first column starts, counted from the footer's left edge (the indicator column's width).
    void setLeftMargin(int margin);
    QSize sizeHint() const override;
    // How the footer cell of column c is drawn: whole, in a smaller font when it is too wide.
    FittedText fittedText(int c) const;
    QRect textRect(int c) const;

    // Each cell as a screen reader reads it: its column's title, what it shows, where it is.
    QString cellTitle(int column) const;
    QString cellText(int column) const;
    bool cellShown(int column) const;
    QRect cellRect(int column) const;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    int columnAt(int x) const;
    void modelFooterChanged();

    QHeaderView &m_header;
    LedgerModel *m_model = nullptr;
    int m_leftMargin = 0;
};

} // namespace vadev
