/*
 * Presents a GridSource as a read-only Qt table model, so the window shows the same cell texts,
 * alignments and captions that print and export read from that source. The model keeps no copy of
 * the rows: row and column counts and each cell are asked of the source whenever the view needs
 * them. After the source's rows change, reload() must be called so attached views ask again.
 */
#include "monthend/windows/SourceTableModel.h"

#include "data/Dataset.h"
#include "ledger/GridSource.h"

namespace vadev {

SourceTableModel::SourceTableModel(const GridSource &source, QObject *parent)
    : QAbstractTableModel(parent), m_source(source)
{
}

void SourceTableModel::reload()
{
    // An empty reset is enough because every answer is read live from the source; the reset only
    // makes views drop cached counts and cells.
    beginResetModel();
    endResetModel();
}

int SourceTableModel::rowCount(const QModelIndex &parent) const
{
    const Dataset *data = m_source.dataset();
    // No dataset, or one that is not open, shows as zero rows instead of being read.
    return parent.isValid() || !data || !data->isOpen() ? 0 : data->recordCount();
}

int SourceTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_source.columnCount();
}

QVariant SourceTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return m_source.cellText(index.row(), index.column());
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(m_source.columnAlignment(index.column()));
    default:
        return {};
    }
}

QVariant SourceTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and other roles keep the base class's answers.
    if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
        return QAbstractTableModel::headerData(section, orientation, role);
    QString caption = m_source.columnCaption(section);
    caption.remove(QLatin1Char(' '));
    // Spaces are removed and each '|' becomes a line break, so a caption "应收 |账款" is shown as "应收"
    // over "账款".
    return caption.replace(QLatin1Char('|'), QLatin1Char('\n'));
}

} // namespace vadev
