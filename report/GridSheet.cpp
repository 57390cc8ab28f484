/*
 * Exports a grid's dataset as a bare BIFF worksheet. The constructor pairs each visible grid
 * column with the dataset field it names, then appends the fields that no grid column names.
 * write() emits the heading rows, one row per title level, one row per record and a footer row,
 * all into a ReplacingFile that is renamed over the target only after the last byte is flushed.
 * Each data field gets a CellWriter that chooses once how its cells are read from the column's
 * typed storage, falling back to writeCell on the cell's variant. The GridSource is held by
 * reference and must outlive the GridSheet.
 */
#include "report/GridSheet.h"

#include "data/Dataset.h"
#include "ledger/GridSource.h"
#include "platform/Services.h"
#include "platform/Text.h"
#include "report/BiffWriter.h"
#include "report/ReplacingFile.h"

#include <QRegularExpression>

#include <cmath>
#include <utility>

namespace vadev {

namespace {
// The report's title names its sheet, without the characters a sheet name cannot hold.
QString sheetName(const QString &title)
{
    // For example, "A/B:C" becomes "ABC", and a title left empty after trimming and removal
    // becomes "Sheet1".
    QString name = trimmed(title);
    name.remove(QRegularExpression(QStringLiteral("[\\[\\]:*?/\\\\]")));
    return name.isEmpty() ? QStringLiteral("Sheet1") : name;
}

// A date-time at exactly midnight prints as its date alone, so a column of whole days reads like a
// date column.
QString textOf(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QDate:
        return dateText(value.toDate());
    case QMetaType::QDateTime: {
        const QDateTime at = value.toDateTime();
        return at.time() == QTime(0, 0) ? dateText(at.date()) : dateTimeText(at);
    }
    default:
        return value.toString();
    }
}

// Only these metatypes take the integer branches; any other type in a numeric field is written as
// a double or as text.
bool isIntegral(int type)
{
    switch (type) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

// The field's declared type picks the branch, and the type the variant actually holds picks the
// record. A null value is a blank cell and a Blob is an empty label. An Integer field holding a
// double keeps its fraction as a number, and anything that matches neither falls back to its text.
void writeCell(BiffWriter &out, int row, int column, const QVariant &value, FieldType type)
{
    if (value.isNull()) {
        out.blank(row, column);
        return;
    }
    const int held = value.typeId();
    switch (type) {
    case FieldType::Blob:
        out.label(row, column, QString());
        return;
    case FieldType::Integer:
        if (isIntegral(held))
            out.integer(row, column, value.toLongLong());
        else if (held == QMetaType::Double)
            out.number(row, column, *static_cast<const double *>(value.constData()));
        else
            out.label(row, column, textOf(value));
        return;
    case FieldType::Float:
        // The double is read in place through constData, which is only done once typeId has
        // confirmed Double.
        if (held == QMetaType::Double)
            out.number(row, column, *static_cast<const double *>(value.constData()));
        else if (isIntegral(held))
            out.number(row, column, value.toDouble());
        else
            out.label(row, column, textOf(value));
        return;
    case FieldType::Text:
        if (held == QMetaType::QString) // most cells: no copy of the text
            out.label(row, column, *static_cast<const QString *>(value.constData()));
        else
            out.label(row, column, textOf(value));
        return;
    }
}
// Writes one field's cells straight from its typed column: numbers as they are held, each distinct text
// encoded to GBK once; what does not fit a kind goes through the variant of the cell.
class CellWriter {
public:
    // A negative field, meaning the grid names a field the data lack, gives no column, and so a
    // blank cell on every row.
    CellWriter(const Dataset &data, int field)
        : m_column(field >= 0 ? &data.column(field) : nullptr),
          m_type(field >= 0 ? data.field(field).type : FieldType::Text)
    {
        // The checks are ordered: a missing or empty column is blank, and a Blob always goes
        // through the variant. Float storage is written natively unless the field is Text, and
        // Integer storage only under an Integer field. Every other mix keeps the default Variant.
        if (!m_column || m_column->kind() == Column::Kind::Empty)
            m_how = How::Blank;
        else if (m_type == FieldType::Blob)
            m_how = How::Variant;
        else if (m_column->kind() == Column::Kind::Text)
            m_how = How::Text;
        else if (m_column->kind() == Column::Kind::Date)
            m_how = How::Date;
        else if (m_column->kind() == Column::Kind::Float && m_type != FieldType::Text)
            m_how = How::Float;
        else if (m_column->kind() == Column::Kind::Integer && m_type == FieldType::Integer)
            m_how = How::Integer;
        // There is one slot per entry of the column's text table, indexed by text id, and each
        // starts as not encoded.
        if (m_how == How::Text)
            m_encoded.resize(m_column->texts().size());
    }

    // stored is the dataset's storage row, not the record's display position.
    void write(BiffWriter &out, int row, int column, size_t stored)
    {
        switch (m_how) {
        case How::Blank:
            out.blank(row, column);
            return;
        case How::Text: {
            const quint32 id = m_column->textIdAt(stored);
            if (id == Column::nullText) {
                out.blank(row, column);
                return;
            }
            Encoded &place = m_encoded[id];
            if (place.size < 0) {
                const QByteArray bytes = out.encode(m_column->texts().text(id));
                // An offset is kept rather than a pointer because later appends may move the
                // array. The pointer is rebuilt at each label call.
                place = {static_cast<qint64>(m_encodedBytes.size()), bytes.size()};
                m_encodedBytes.append(bytes);
            }
            out.label(row, column, m_encodedBytes.constData() + place.offset, place.size);
            return;
        }
        case How::Date: {
            const qint32 day = m_column->dayAt(stored);
            if (day == Column::nullDate) {
                out.blank(row, column);
                return;
            }
            // Lines come in date order as a rule, so most repeat the day before and its text.
            if (day != m_lastDay) {
                // m_lastDay starts at nullDate, which a non-null day never equals, so the first
                // date always builds its text.
                m_lastDay = day;
                m_lastDayText = Column::dayText(day).toLatin1(); // ASCII: the same bytes in GBK
            }
            out.label(row, column, m_lastDayText.constData(), m_lastDayText.size());
            return;
        }
        case How::Float:
            // NaN marks a missing float.
            if (const double value = m_column->floatAt(stored); !std::isnan(value))
                out.number(row, column, value);
            else
                out.blank(row, column);
            return;
        case How::Integer:
            // nullInteger marks a missing integer.
            if (const qint64 value = m_column->integerAt(stored); value != Column::nullInteger)
                out.integer(row, column, value);
            else
                out.blank(row, column);
            return;
        case How::Variant:
            writeCell(out, row, column, m_column->value(stored), m_type);
            return;
        }
    }

private:
    enum class How { Blank, Text, Date, Float, Integer, Variant };
    const Column *m_column;
    FieldType m_type;
    // Any combination that the constructor does not list stays Variant.
    How m_how = How::Variant;
    // Each distinct text's GBK bytes, once encoded, side by side in one array: a text used again is read from
    // near its neighbours rather than from a block of its own somewhere on the heap.
    struct Encoded {
        qint64 offset = 0;
        qsizetype size = -1; // not encoded yet
    };
    std::vector<Encoded> m_encoded;
    QByteArray m_encodedBytes;
    // The last day written, with its text in m_lastDayText.
    qint32 m_lastDay = Column::nullDate;
    QByteArray m_lastDayText;
};
} // namespace

GridSheet::GridSheet(const GridSource &grid, SheetHeading heading) : m_grid(grid), m_heading(std::move(heading))
{
    // Without a dataset the sheet has no columns, no fields and no records.
    const Dataset *dataset = m_grid.dataset();
    if (!dataset)
        return;
    const Dataset &data = *dataset;
    // A field is marked when any column names it, whether visible or hidden.
    std::vector<bool> bound(static_cast<size_t>(data.fieldCount()));
    for (int c = 0; c < m_grid.columnCount(); ++c) {
        const int field = data.fieldIndex(m_grid.columnField(c));
        if (field >= 0)
            bound[static_cast<size_t>(field)] = true;
        // A hidden column's field is left out of the data rows as it is left out of the titles,
        // so every cell stands under its own title.
        if (m_grid.columnVisible(c)) {
            // These two lists stay in step for visible columns, so data cell k stands under title
            // k.
            m_visibleColumns.push_back(c);
            m_dataFields.push_back(field);
        }
    }
    // Fields named by no column follow at the right, with no title. For example, columns A (field
    // 2, visible), B (field 0, hidden) and C (missing field, visible) over four fields give
    // visible columns [0,2] and data fields [2,-1,1,3].
    for (int f = 0; f < data.fieldCount(); ++f)
        if (!bound[static_cast<size_t>(f)])
            m_dataFields.push_back(f);
    // The record count is fixed here; write() writes exactly this many lines.
    m_records = data.recordCount();
}

int GridSheet::headerRows() const
{
    // With both dates blank there are two rows: the title and then the maker and time. Otherwise
    // the dates take row 1 and push the maker row down to row 2.
    return trimmed(m_heading.beginDate).isEmpty() && trimmed(m_heading.endDate).isEmpty() ? 2 : 3;
}

int GridSheet::titleLevels() const
{
    // This counts every column, hidden ones included. "收入|现金" gives two levels, and an empty grid
    // gives zero.
    int levels = 0;
    for (int c = 0; c < m_grid.columnCount(); ++c)
        levels = std::max<int>(levels, static_cast<int>(m_grid.columnCaption(c).count(QLatin1Char('|'))) + 1);
    return levels;
}

int GridSheet::linesThatFit() const
{
    // For example, three heading rows and two title levels leave 65536 - 3 - 2 - 1 = 65530 lines.
    return sheetRows - headerRows() - titleLevels() - 1;
}

void GridSheet::write(const QString &path, const std::function<void(int)> &lineWritten) const
{
    // This assumes the dataset is open, as the header requires.
    const Dataset &data = *m_grid.dataset();
    ReplacingFile file(path);
    BiffWriter out(file.open());
    out.begin(sheetName(m_heading.title));

    out.label(0, 3, m_heading.title);
    int row = 1;
    if (!trimmed(m_heading.beginDate).isEmpty())
        out.label(row, 0, m_heading.beginDate);
    if (!trimmed(m_heading.endDate).isEmpty())
        out.label(row, 5, m_heading.endDate);
    if (headerRows() == 3)
        ++row;
    // Row 1 when the dates are blank, row 2 otherwise.
    out.label(row, 0, QStringLiteral("制表人：") + m_heading.userName);
    out.label(row, 5, QStringLiteral("制表时间：") + dateTimeText(services().clock->now()));
    ++row;

    const int levels = titleLevels();
    std::vector<QStringList> parts;
    for (int c : m_visibleColumns)
        parts.push_back(m_grid.columnCaption(c).split(QLatin1Char('|')));
    // A caption with fewer parts than levels gets empty labels below. With two levels, "日期" fills
    // level 0 and leaves level 1 empty.
    for (int level = 0; level < levels; ++level, ++row) {
        int column = 0;
        for (const QStringList &p : parts)
            out.label(row, column++, level < p.size() ? QStringView(p.at(level)) : QStringView());
    }

    std::vector<CellWriter> writers;
    for (int f : m_dataFields)
        writers.emplace_back(data, f);
    // Records go in the dataset's display order, and storedRow maps each one to the storage row
    // that the CellWriters read.
    for (int record = 0; record < m_records; ++record, ++row) {
        const size_t stored = data.storedRow(record);
        int column = 0;
        for (CellWriter &writer : writers)
            writer.write(out, row, column++, stored);
        // The count passed is 1-based, so after the last line it equals m_records.
        if (lineWritten)
            lineWritten(record + 1);
    }

    // Only visible columns get a footer; appended unbound fields have none.
    int column = 0;
    for (int c : m_visibleColumns)
        out.label(row, column++, m_grid.footerFixedText(c));
    // The stream is ended and flushed before commit, so the rename only ever publishes a complete
    // sheet. A throw anywhere leaves the temporary to ReplacingFile's destructor.
    out.eof();
    out.flush();
    file.commit();
}

} // namespace vadev
