/*
 * Serves a GridSource's questions straight from a Dataset. Captions, fields, widths and alignment
 * come from the shared ledgerColumns table by index. Cells and footer sums are read from the
 * dataset's rows on each call. Visibility, footer text and width scale are the only state held
 * here. Visibility goes through std::array::at, so a column outside the ten throws
 * std::out_of_range.
 */
#pragma once

#include "data/Dataset.h"
#include "ledger/GridSource.h"
#include "ledger/LedgerColumns.h"
#include "platform/Text.h"

#include <QStringList>

#include <array>
#include <cmath>

namespace vadev::test {

// The ledger grid as printing and export see it, over a dataset, without the grid's widgets:
// the ten ledger columns, hideable, with footer sums, the balance text and the row colours.
class DatasetGridSource final : public GridSource {
public:
    // Every column starts visible; a test hides one with setVisible.
    explicit DatasetGridSource(Dataset &data) : m_data(data) { m_visible.fill(true); }

    void setVisible(int column, bool visible) { m_visible.at(static_cast<size_t>(column)) = visible; }
    void setFooterText(const QString &text) { m_footerText = text; }
    // Pixels per unit of relative width, as if the grid were stretched to a window.
    void setWidthScale(double scale) { m_widthScale = scale; }

    Dataset *dataset() const override { return &m_data; }
    int columnCount() const override { return static_cast<int>(ledgerColumns().size()); }
    QString columnCaption(int column) const override { return QString::fromUtf8(columnAt(column).caption); }
    QString columnField(int column) const override { return QString::fromUtf8(columnAt(column).field); }
    bool columnVisible(int column) const override { return m_visible.at(static_cast<size_t>(column)); }
    int columnWidth(int column) const override
    {
        // Rounded to the nearest pixel: a relative width of 10 at the default scale of 1.2 gives
        // 12.
        return static_cast<int>(std::lround(columnAt(column).relativeWidth * m_widthScale));
    }
    Qt::Alignment columnAlignment(int column) const override { return columnAt(column).alignment; }
    QString cellText(int row, int column) const override
    {
        // The field is looked up by the column's field name on every call.
        const QVariant &value = m_data.value(row, fieldOf(column));
        if (value.isNull())
            return {};
        // A null value shows as an empty cell. A double is formatted by formatGeneral, and any
        // other type uses QVariant's own text.
        if (value.typeId() == QMetaType::Double)
            return formatGeneral(value.toDouble());
        return value.toString();
    }
    QString footerFixedText(int column) const override { return column == summaryColumn ? m_footerText : QString(); }
    QString footerDisplayText(int column) const override
    {
        // A column without a sum shows the fixed text, and only summaryColumn has any.
        if (!columnAt(column).summed)
            return footerFixedText(column);
        double sum = 0;
        // A closed dataset sums to 0 without reading rows. An open one adds every record, so rows
        // holding 2.5 and 4 pass 6.5 to formatGeneral.
        if (m_data.isOpen()) {
            const int field = fieldOf(column);
            for (int row = 0; row < m_data.recordCount(); ++row)
                sum += m_data.value(row, field).toDouble();
        }
        return formatGeneral(sum);
    }
    QColor rowBackground(int row) const override
    {
        const int income = fieldOf(4);
        // A row whose field under column 4 rounds to zero, such as 0.4, is tinted green. Otherwise
        // even rows are white and odd rows light grey.
        if (std::nearbyint(m_data.value(row, income).toDouble()) == 0)
            return QColor(192, 220, 192);
        return row % 2 == 0 ? QColor(Qt::white) : QColor(238, 238, 238);
    }

private:
    static const LedgerColumn &columnAt(int column) { return ledgerColumns().at(static_cast<size_t>(column)); }
    int fieldOf(int column) const { return m_data.fieldIndex(columnField(column)); }

    Dataset &m_data;
    std::array<bool, 10> m_visible{};
    QString m_footerText;
    double m_widthScale = 1.2;
};

} // namespace vadev::test
