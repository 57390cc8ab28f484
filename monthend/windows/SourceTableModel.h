#pragma once

#include <QAbstractTableModel>

namespace vadev {

class GridSource;

// Shows a computed table as its print and export read it, so the window and the paper say the same.
class SourceTableModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit SourceTableModel(const GridSource &source, QObject *parent = nullptr);

    // The source's rows changed: the view reads them again.
    void reload();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const GridSource &m_source;
};

} // namespace vadev
