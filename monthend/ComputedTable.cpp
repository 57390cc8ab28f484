/*
 * ComputedRows holds rows supplied in memory as a Dataset, and ComputedSource presents them as a
 * grid for printing and export. The source takes captions, widths and alignments from its own
 * column list, and takes field names and cell values from the rows. It keeps a reference to the
 * rows, so the rows must outlive it, and its cells are only meaningful after fill.
 */
#include "monthend/ComputedTable.h"

#include "ledger/LineValues.h"

namespace vadev {

ComputedRows::ComputedRows(QObject *parent) : Dataset(QStringLiteral("computed"), parent) {}

void ComputedRows::fill(const std::vector<Field> &fields, const std::vector<std::vector<QVariant>> &rows)
{
    close();
    m_fields = fields;
    m_columns.clear();
    m_columns.resize(fields.size());
    // Rows are transposed into one column per field: a row shorter than the field list is padded
    // with null values, and cells past the field list are dropped.
    for (const std::vector<QVariant> &row : rows)
        for (size_t c = 0; c < m_columns.size(); ++c)
            m_columns[c].append(c < row.size() ? row[c] : QVariant());
    for (Column &column : m_columns)
        column.endFetch();
    m_storedRows = int(rows.size());
    showAllStored();
    m_open = true;
    // An empty fill leaves no current row (-1); otherwise the first row becomes current.
    m_current = rows.empty() ? -1 : 0;
    Q_EMIT reset();
    Q_EMIT currentChanged(m_current);
}

ComputedSource::ComputedSource(ComputedRows &rows, std::vector<ComputedColumn> columns)
    : m_rows(rows), m_columns(std::move(columns))
{
}

QString ComputedSource::columnCaption(int column) const
{
    return m_columns.at(size_t(column)).caption;
}

QString ComputedSource::columnField(int column) const
{
    // Columns past the dataset's fields get no field name and show blank text.
    return column < m_rows.fieldCount() ? m_rows.field(column).name : QString();
}

int ComputedSource::columnWidth(int column) const
{
    return m_columns.at(size_t(column)).width;
}

Qt::Alignment ComputedSource::columnAlignment(int column) const
{
    return m_columns.at(size_t(column)).alignment;
}

QString ComputedSource::cellText(int row, int column) const
{
    return column < m_rows.fieldCount() ? fieldText(m_rows.value(row, column)) : QString();
}

QColor ComputedSource::rowBackground(int row) const
{
    // Rows alternate white and light grey, starting with white at row 0.
    return row % 2 == 0 ? QColor(Qt::white) : QColor(0xF2, 0xF2, 0xF2);
}

} // namespace vadev
