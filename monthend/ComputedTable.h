#pragma once

#include "data/Dataset.h"
#include "ledger/GridSource.h"

#include <QColor>
#include <QStringList>

#include <vector>

namespace vadev {

// Figures computed in memory, held as a dataset, so the ledger's print preview and .xls export take them as
// they take the ledger. It reads nothing.
class ComputedRows final : public Dataset {
    Q_OBJECT
public:
    explicit ComputedRows(QObject *parent = nullptr);
    // Replaces every field and row; the dataset is open afterwards.
    void fill(const std::vector<Field> &fields, const std::vector<std::vector<QVariant>> &rows);
};

// A table of computed figures as printing and export read a grid.
struct ComputedColumn {
    QString caption; // "band|title"
    int width = 80;  // relative
    Qt::Alignment alignment = Qt::AlignRight | Qt::AlignVCenter;
};

class ComputedSource final : public GridSource {
public:
    ComputedSource(ComputedRows &rows, std::vector<ComputedColumn> columns);

    void setFooter(const QStringList &texts) { m_footer = texts; }

    Dataset *dataset() const override { return &m_rows; }
    int columnCount() const override { return int(m_columns.size()); }
    QString columnCaption(int column) const override;
    QString columnField(int column) const override;
    bool columnVisible(int) const override { return true; }
    int columnWidth(int column) const override;
    Qt::Alignment columnAlignment(int column) const override;
    QString cellText(int row, int column) const override;
    QString footerFixedText(int column) const override { return m_footer.value(column); }
    QString footerDisplayText(int column) const override { return m_footer.value(column); }
    QColor rowBackground(int row) const override;

private:
    ComputedRows &m_rows;
    std::vector<ComputedColumn> m_columns;
    QStringList m_footer;
};

} // namespace vadev
