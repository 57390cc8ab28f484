/*
 * Presents the ledger view's rows as a ten-column table model and keeps the footer's sums.
 * setDataset binds a dataset, maps each column to a field by name and connects the dataset's
 * change signals. Each change then updates the row count inside the matching begin/end pair and
 * recomputes all sums before footerChanged is emitted. The sums come from totals the dataset keeps
 * when it holds only the newest lines; otherwise they come from a scan of its stored rows, limited
 * to the shown ones. Cell texts, row colours and headers are read on demand from the dataset and
 * the column table.
 */
#include "ledger/LedgerModel.h"

#include "data/Dataset.h"
#include "ledger/LedgerColumns.h"
#include "platform/Text.h"

#include <algorithm>
#include <cstdlib>

namespace vadev {

namespace {
QString band(int column)
{
    // The band is the part of the caption before the bar, and the title is what follows it: "收
    // 入|合 计" gives "收  入" and "合 计".
    return QString::fromUtf8(ledgerColumns()[static_cast<size_t>(column)].caption).section(QLatin1Char('|'), 0, 0);
}

QString title(int column)
{
    return QString::fromUtf8(ledgerColumns()[static_cast<size_t>(column)].caption).section(QLatin1Char('|'), 1);
}
} // namespace

const QColor &LedgerModel::paleGreen()
{
    // One shared colour value. The delegate recognises green rows by comparing against it, so
    // rowBackground must return exactly this colour.
    static const QColor colour(192, 220, 192);
    return colour;
}

const QColor &LedgerModel::evenRowColour()
{
    static const QColor colour(238, 238, 238);
    return colour;
}

LedgerModel::LedgerModel(QObject *parent) : QAbstractTableModel(parent)
{
    // Every column starts unmapped, so cell returns nothing until a dataset is bound and open.
    m_fieldOf.fill(-1);
}

void LedgerModel::setDataset(Dataset *dataset)
{
    if (m_dataset == dataset)
        return;
    // Connections to the old dataset are dropped, so its later signals cannot reach this model.
    if (m_dataset)
        disconnect(m_dataset, nullptr, this, nullptr);
    beginResetModel();
    m_dataset = dataset;
    m_rows = dataset ? dataset->recordCount() : 0;
    mapFields();
    recomputeSums();
    endResetModel();
    if (dataset) {
        connect(dataset, &Dataset::reset, this, &LedgerModel::datasetReset);
        connect(dataset, &Dataset::rowChanged, this, &LedgerModel::datasetRowChanged);
        connect(dataset, &Dataset::rowAboutToBeRemoved, this, &LedgerModel::datasetRowAboutToBeRemoved);
        connect(dataset, &Dataset::rowRemoved, this, &LedgerModel::datasetRowRemoved);
        connect(dataset, &Dataset::rowAppended, this, &LedgerModel::datasetRowAppended);
        // Totals kept by the dataset can change without any row changing, so only the sums and the
        // footer are refreshed here.
        connect(dataset, &Dataset::keptTotalsChanged, this, [this] {
            recomputeSums();
            Q_EMIT footerChanged();
        });
        // A destroyed dataset empties the model within a reset, so the view stops asking for its
        // rows and fields.
        connect(dataset, &QObject::destroyed, this, [this] {
            beginResetModel();
            m_rows = 0;
            m_fieldOf.fill(-1);
            m_incomeField = -1;
            recomputeSums();
            endResetModel();
        });
    }
    // Emitted for a null dataset too, so the footer shows the cleared sums.
    Q_EMIT footerChanged();
}

void LedgerModel::mapFields()
{
    m_fieldOf.fill(-1);
    m_incomeField = -1;
    // A closed dataset has no fields to look up, so the columns stay unmapped.
    if (!m_dataset || !m_dataset->isOpen())
        return;
    for (int c = 0; c < columns; ++c)
        m_fieldOf[static_cast<size_t>(c)] =
            m_dataset->fieldIndex(QString::fromLatin1(ledgerColumns()[static_cast<size_t>(c)].field));
    // The income field is kept apart because it decides each row's colour.
    m_incomeField = m_fieldOf[static_cast<size_t>(incomeTotalColumn)];
}

void LedgerModel::recomputeSums()
{
    for (FixedSum &sum : m_sums)
        sum.clear();
    if (!m_dataset || !m_dataset->isOpen())
        return;
    // The kept-totals path. The summed columns have the fields "1" to "6", so atoi gives the
    // amount number and the total index is one less: column "5" (paid) reads tenThousandths[4].
    // Unsummed columns give 0 and are skipped.
    if (useKeptTotals()) {
        for (int c = 0; c < columns; ++c) {
            const char *field = ledgerColumns()[static_cast<size_t>(c)].field;
            const int amount = ledgerColumns()[static_cast<size_t>(c)].summed ? std::atoi(field) : 0;
            if (amount >= 1 && amount <= KeptTotals::amounts)
                m_sums[static_cast<size_t>(c)].addExact(m_dataset->keptTotals()->tenThousandths[size_t(amount - 1)]);
        }
        return;
    }
    // A sum does not depend on the order: the shown lines are visited in the order they lie in memory, not in
    // the shown order, which after a filter or a sort jumps about the columns and misses the cache on most lines.
    const Dataset &dataset = *m_dataset;
    const size_t stored = static_cast<size_t>(dataset.storedRowCount());
    std::vector<char> shown;
    // The shown mask is built only when the shown row count differs from the stored count; an
    // empty mask means every stored row counts. With 1000 rows stored and a filter showing 30,
    // shown holds 1000 entries, of which 30 are 1.
    if (static_cast<size_t>(m_rows) != stored) {
        shown.assign(stored, 0);
        for (int row = 0; row < m_rows; ++row)
            shown[dataset.storedRow(row)] = 1;
    }
    for (int c = 0; c < columns; ++c) {
        const int field = m_fieldOf[static_cast<size_t>(c)];
        // Unsummed columns and columns whose field index is negative keep the cleared zero.
        if (ledgerColumns()[static_cast<size_t>(c)].summed && field >= 0)
            m_sums[static_cast<size_t>(c)] = sumOf(dataset.column(field), stored, shown);
    }
}

namespace {
template <typename Visit> void forShown(size_t stored, const std::vector<char> &shown, Visit visit)
{
    // An empty mask stands for all rows, which is why recomputeSums leaves it empty when nothing
    // is hidden.
    for (size_t row = 0; row < stored; ++row)
        if (shown.empty() || shown[row])
            visit(row);
}
} // namespace

FixedSum LedgerModel::sumOf(const Column &column, size_t stored, const std::vector<char> &shown)
{
    FixedSum sum;
    // Narrow float columns are walked span by span as raw ten-thousandths. Every other column goes
    // row by row through number and FixedSum::add.
    if (column.kind() == Column::Kind::Float && column.floats().isNarrow()) {
        // Whole ten-thousandths already: added as integers, with no rounding of doubles per line. 64 bits hold
        // any count of lines below 2^32 at the narrow limit.
        const FloatValues &values = column.floats();
        qint64 total = 0;
        // Without a branch on whether a line is shown: after a filter that is a coin toss the processor
        // cannot guess.
        values.forEachTenThousandthsSpan([&](size_t first, const qint32 *n, size_t count) {
            // A span may run past the stored rows, so count is clamped to the rows that remain.
            // With 1000 stored, first 900 and count 200 give 100, and first 1200 gives 0.
            count = std::min(count, stored - std::min(stored, first));
            if (shown.empty()) {
                for (size_t i = 0; i < count; ++i)
                    total += n[i] == FloatValues::missing ? 0 : n[i];
                return;
            }
            const char *taken = shown.data() + first;
            for (size_t i = 0; i < count; ++i)
                total += (n[i] == FloatValues::missing ? 0 : n[i]) * static_cast<qint64>(taken[i]);
        });
        // The 64-bit total enters the sum in one exact addition.
        sum.addExact(total);
        return sum;
    }
    // A missing value reads as NaN and leaves the sum as it is.
    forShown(stored, shown, [&](size_t row) { sum.add(column.number(row)); });
    return sum;
}

void LedgerModel::datasetReset()
{
    beginResetModel();
    m_rows = m_dataset ? m_dataset->recordCount() : 0;
    mapFields();
    recomputeSums();
    endResetModel();
    Q_EMIT footerChanged();
}

void LedgerModel::datasetRowChanged(int row)
{
    // All sums are recomputed; they are not adjusted by the row's old and new values.
    recomputeSums();
    Q_EMIT dataChanged(index(row, 0), index(row, columns - 1));
    Q_EMIT footerChanged();
}

void LedgerModel::datasetRowAboutToBeRemoved(int row)
{
    // Opens the removal. datasetRowRemoved closes it once the dataset has dropped the row, so the
    // count changes only between the two calls.
    beginRemoveRows({}, row, row);
}

void LedgerModel::datasetRowRemoved(int)
{
    m_rows = m_dataset ? m_dataset->recordCount() : 0;
    recomputeSums();
    endRemoveRows();
    Q_EMIT footerChanged();
}

void LedgerModel::datasetRowAppended(int row)
{
    // The dataset has already appended the row. m_rows is raised only inside the insert pair, so
    // views see the old count until the insertion opens.
    beginInsertRows({}, row, row);
    m_rows = m_dataset ? m_dataset->recordCount() : 0;
    recomputeSums();
    endInsertRows();
    Q_EMIT footerChanged();
}

int LedgerModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int LedgerModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : columns;
}

QVariant LedgerModel::cell(int row, int column) const
{
    if (!m_dataset || row < 0 || row >= m_rows || column < 0 || column >= columns)
        return {};
    const int field = m_fieldOf[static_cast<size_t>(column)];
    return field < 0 ? QVariant() : m_dataset->value(row, field);
}

QString LedgerModel::cellText(int row, int column) const
{
    const QVariant v = cell(row, column);
    if (v.isNull())
        return {};
    // Numbers, floating or integer, go through the general number format; any other value uses its
    // own string form.
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong)
        return formatGeneral(v.toDouble());
    return v.toString();
}

bool LedgerModel::isPaleGreen(const QVariant &income)
{
    const double value = income.isNull() ? 0.0 : income.toDouble();
    // Rounding is ties to even: 0.4 and 0.5 both round to 0 and turn the row green, while 1.5
    // rounds to 2 and does not. -0.5 gives -0, which equals 0.
    return roundHalfEven(value) == 0.0;
}

QColor LedgerModel::rowBackground(int row) const
{
    if (m_dataset && m_incomeField >= 0 && row >= 0 && row < m_rows &&
        isPaleGreen(m_dataset->value(row, m_incomeField)))
        return paleGreen();
    // Rows that are not green alternate: rows 0, 2, 4… are white, and odd rows take the light
    // grey.
    return row % 2 == 0 ? QColor(Qt::white) : evenRowColour();
}

QVariant LedgerModel::data(const QModelIndex &index, int role) const
{
    // Only the row is checked here. cellText checks the column, and any index from this model has
    // a column below ten.
    if (!index.isValid() || index.row() >= m_rows)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return cellText(index.row(), index.column());
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(ledgerColumns()[static_cast<size_t>(index.column())].alignment);
    case Qt::BackgroundRole:
        return rowBackground(index.row());
    default:
        return {};
    }
}

QVariant LedgerModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columns)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole:
        return title(section);
    case BandRole:
        return band(section);
    case Qt::AccessibleTextRole:
        // Screen readers get both levels at once, for example "收  入 已收金额".
        return band(section) + QLatin1Char(' ') + title(section);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    default:
        return {};
    }
}

Qt::ItemFlags LedgerModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

double LedgerModel::footerSum(int column) const
{
    return column >= 0 && column < columns ? m_sums[static_cast<size_t>(column)].value() : 0.0;
}

const FixedSum &LedgerModel::footerExactSum(int column) const
{
    // A static zero sum gives a reference to return for a column out of range.
    static const FixedSum none;
    return column >= 0 && column < columns ? m_sums[static_cast<size_t>(column)] : none;
}

QString LedgerModel::footerFixedText(int column) const
{
    return column >= 0 && column < columns ? m_fixedTexts[static_cast<size_t>(column)] : QString();
}

void LedgerModel::setFooterFixedText(int column, const QString &text)
{
    if (column < 0 || column >= columns)
        return;
    m_fixedTexts[static_cast<size_t>(column)] = text;
    Q_EMIT footerChanged();
}

bool LedgerModel::useKeptTotals() const
{
    // Kept totals are used only for a dataset that holds just the newest lines; a full dataset is
    // always summed by a scan.
    return m_dataset && m_dataset->isOpen() && m_dataset->newestOnly() && m_dataset->keptTotals();
}

bool LedgerModel::footerCounting() const
{
    // Counting is the newest-only case with no kept totals, where the footer cannot yet sum all
    // lines.
    return m_dataset && m_dataset->isOpen() && m_dataset->newestOnly() && !useKeptTotals();
}

QString LedgerModel::footerDisplayText(int column) const
{
    if (column < 0 || column >= columns)
        return {};
    if (ledgerColumns()[static_cast<size_t>(column)].summed)
        return footerCounting() ? QStringLiteral("计算中…") : m_sums[static_cast<size_t>(column)].text();
    return m_fixedTexts[static_cast<size_t>(column)];
}

} // namespace vadev
