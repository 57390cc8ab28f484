#pragma once

#include "data/Dataset.h"
#include "ledger/FooterSums.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QPointer>

#include <array>
#include <vector>

namespace vadev {

// The ledger view's rows as the grid shows them: the ten columns, their texts and alignments, the row
// backgrounds, and the footer with its sums. Reads the dataset's rows in place; holds no copy of them.
class LedgerModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int columns = 10;
    enum Role { BandRole = Qt::UserRole + 1, TitleRole };

    static const QColor &paleGreen();
    static const QColor &evenRowColour();

    explicit LedgerModel(QObject *parent = nullptr);

    void setDataset(Dataset *dataset);
    Dataset *dataset() const { return m_dataset; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    QString cellText(int row, int column) const;
    QColor rowBackground(int row) const;
    // A row is pale green when its income total rounds (ties to even) to 0; a missing value counts as 0.
    static bool isPaleGreen(const QVariant &income);

    // Whether the footer's sums wait for the rest of a load: the dataset holds only the newest lines, and no
    // totals the store keeps for all of them.
    bool footerCounting() const;
    // The footer: sums of the amount columns ("0" while the dataset is closed, "计算中…" while counting) and
    // the balance text.
    double footerSum(int column) const;
    const FixedSum &footerExactSum(int column) const;
    QString footerDisplayText(int column) const;
    QString footerFixedText(int column) const;
    void setFooterFixedText(int column, const QString &text);

Q_SIGNALS:
    void footerChanged();

private:
    void datasetReset();
    void datasetRowChanged(int row);
    void datasetRowAboutToBeRemoved(int row);
    void datasetRowRemoved(int row);
    void datasetRowAppended(int row);
    void mapFields();
    void recomputeSums();
    static FixedSum sumOf(const Column &column, size_t stored, const std::vector<char> &shown);
    bool useKeptTotals() const;
    QVariant cell(int row, int column) const;

    QPointer<Dataset> m_dataset;
    int m_rows = 0; // kept apart from the dataset, which changes before it tells
    std::array<int, columns> m_fieldOf{};
    int m_incomeField = -1;
    std::array<FixedSum, columns> m_sums{};
    std::array<QString, columns> m_fixedTexts{};
};

} // namespace vadev
