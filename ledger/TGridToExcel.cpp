/*
 * Exports the dataset behind a grid as one spreadsheet sheet. Export checks that there is data, a
 * file name and enough rows, asks before overwriting, and shows optional progress. prepare decides
 * which grid columns give the titles and footer and which field feeds each data cell. write lays
 * out, in order, the title, the date and author rows, one row per caption level, the data rows
 * through one CellWriter per field, and the footer, all through a ReplacingFile so the target
 * changes only when the sheet is complete.
 */
#include "ledger/TGridToExcel.h"

#include "data/Dataset.h"
#include "ledger/BiffWriter.h"
#include "ledger/ReplacingFile.h"
#include "ledger/TExportProgress.h"
#include "platform/BusyCursor.h"
#include "platform/Dialogs.h"
#include "platform/Error.h"
#include "platform/Services.h"
#include "platform/Text.h"

#include <QApplication>
#include <QFileInfo>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace vadev {

namespace {
constexpr quint16 chineseCodePage = 936;


// A date-time with a midnight time is written as a date alone, so the time part appears only when
// one was stored.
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

// The cell follows the field's declared type, not the variant's. A value that does not fit that
// type falls back to its text, and a blob is written as an empty label.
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
    // The first matching case chooses how cells are written. A float column under a Text field, or
    // an integer column under a Float field, matches no case and keeps the default Variant, so
    // writeCell handles it. A field index of -1 writes blanks throughout.
    CellWriter(const Dataset &data, int field)
        : m_column(field >= 0 ? &data.column(field) : nullptr),
          m_type(field >= 0 ? data.field(field).type : FieldType::Text)
    {
        if (!m_column)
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
        else if (m_column->kind() == Column::Kind::Empty)
            m_how = How::Blank;
        // The cache holds one slot per distinct text id, and each slot is filled the first time a
        // row uses that id.
        if (m_how == How::Text)
            m_encoded.resize(m_column->texts().size());
    }

    void write(BiffWriter &out, int row, int column, size_t stored)
    {
        switch (m_how) {
        case How::Blank:
            out.blank(row, column);
            return;
        case How::Text: {
            // stored is the row's position in the column's storage, not its place in the view.
            const quint32 id = m_column->textIdAt(stored);
            if (id == Column::nullText) {
                out.blank(row, column);
                return;
            }
            std::optional<QByteArray> &bytes = m_encoded[id];
            if (!bytes)
                bytes = out.encode(m_column->texts()[id]);
            out.label(row, column, bytes->constData(), bytes->size());
            return;
        }
        case How::Date: {
            const qint32 day = m_column->dayAt(stored);
            if (day == Column::nullDate) {
                out.blank(row, column);
                return;
            }
            const QByteArray text = Column::dayText(day).toLatin1(); // ASCII: the same bytes in GBK
            out.label(row, column, text.constData(), text.size());
            return;
        }
        case How::Float:
            if (const double value = m_column->floatAt(stored); !std::isnan(value))
                out.number(row, column, value);
            else
                out.blank(row, column);
            return;
        case How::Integer:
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
    // Variant is the default and is left unchanged when no case in the constructor matches.
    enum class How { Blank, Text, Date, Float, Integer, Variant };
    const Column *m_column;
    FieldType m_type;
    How m_how = How::Variant;
    std::vector<std::optional<QByteArray>> m_encoded;
};
} // namespace

// Which grid columns the titles and footer use, and which field each data cell takes.
struct TGridToExcel::Layout {
    // The visible grid columns in grid order give the titles and the footer.
    std::vector<int> visibleColumns;
    // After the visible columns come the fields no grid column names, so a data row can be wider
    // than its titles.
    std::vector<int> dataFields; // field index per data cell; -1 when the grid names a field the data lack
    int records = 0;
};

TGridToExcel::TGridToExcel(QWidget *window) : m_window(window) {}

TGridToExcel::~TGridToExcel() = default;

TGridToExcel::Layout TGridToExcel::prepare() const
{
    Layout layout;
    const Dataset &data = *m_grid->dataset();
    std::vector<bool> bound(static_cast<size_t>(data.fieldCount()));
    for (int c = 0; c < m_grid->columnCount(); ++c) {
        const int field = data.fieldIndex(m_grid->columnField(c));
        if (field >= 0)
            bound[static_cast<size_t>(field)] = true;
        // A hidden column's field is left out of the data rows as it is left out of the titles,
        // so every cell stands under its own title.
        if (m_grid->columnVisible(c)) {
            layout.visibleColumns.push_back(c);
            layout.dataFields.push_back(field);
        }
    }
    for (int f = 0; f < data.fieldCount(); ++f)
        if (!bound[static_cast<size_t>(f)])
            layout.dataFields.push_back(f);
    layout.records = data.recordCount();
    return layout;
}

// One extra header row is used when either date text is non-empty.
int TGridToExcel::headerRows() const
{
    return trimmed(m_beginDate).isEmpty() && trimmed(m_endDate).isEmpty() ? 2 : 3;
}

// A caption such as 收入|合计 spans two title rows. Hidden columns count here too.
int TGridToExcel::titleLevels() const
{
    int levels = 0;
    for (int c = 0; c < m_grid->columnCount(); ++c)
        levels = std::max<int>(levels, static_cast<int>(m_grid->columnCaption(c).count(QLatin1Char('|'))) + 1);
    return levels;
}

int TGridToExcel::linesThatFit() const
{
    // The sheet's rows minus the header rows, the title rows and one footer row. For example, 3
    // header rows and 2 title levels leave sheetRows - 6 data lines.
    return sheetRows - headerRows() - titleLevels() - 1;
}

TGridToExcel::Outcome TGridToExcel::Export()
{
    // A missing grid, missing or closed data, an empty dataset or a blank file name all return
    // NothingToWrite without any dialog.
    if (!m_grid || !m_grid->dataset() || !m_grid->dataset()->isOpen() || m_grid->dataset()->isEmpty())
        return Outcome::NothingToWrite;
    if (trimmed(m_fileName).isEmpty())
        return Outcome::NothingToWrite;
    const Layout layout = prepare();
    if (layout.records > linesThatFit()) {
        showMessage(m_window, QStringLiteral("当前账目共 %1 行，超出了一个Excel工作表的容量（最多 %2 行账目），"
                                             "未导出。请先用快速查询缩小范围，再导出。")
                                  .arg(layout.records)
                                  .arg(linesThatFit()));
        return Outcome::TooManyRows;
    }

    BusyCursor busy;
    if (QFileInfo::exists(m_fileName) &&
        !askYesNo(m_window, QStringLiteral("提示"),
                  QStringLiteral("已存在文件（") + m_fileName + QStringLiteral("），是否覆盖？"), No,
                  MsgIcon::Question))
        return Outcome::Kept;

    std::unique_ptr<TExportProgress> progress;
    if (m_showProgress) {
        progress = std::make_unique<TExportProgress>(layout.records, m_window);
        // write reads m_progress to advance the bar. It is cleared on both paths below, before the
        // object is destroyed.
        m_progress = progress.get();
        progress->show();
        progress->repaint();
        // The progress window is painted before the long write starts. User input is excluded, so
        // the export cannot be started again while the window shows.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    try {
        write(m_fileName, layout);
    } catch (const std::exception &e) {
        // vadev::Error carries its own message text, while any other exception falls back to
        // what().
        const auto *error = dynamic_cast<const Error *>(&e);
        const QString text = error ? error->message() : QString::fromLocal8Bit(e.what());
        // The progress window is closed before the failure message appears.
        progress.reset();
        m_progress = nullptr;
        showMessage(m_window, QStringLiteral("导出失败（") + m_fileName + QStringLiteral("）：") + text);
        return Outcome::Failed;
    }
    progress.reset();
    m_progress = nullptr;
    services().shell->openFile(m_fileName); // whether a program opens it is not checked
    return Outcome::Written;
}

void TGridToExcel::write(const QString &path, const Layout &layout)
{
    const Dataset &data = *m_grid->dataset();
    // Written beside the target and renamed over it only when whole: a failure leaves an earlier file as it was.
    ReplacingFile file(path);
    BiffWriter out(file.open());
    out.bof();
    // Without it, readers take the texts in the code page of their own locale.
    out.codePage(chineseCodePage);

    // Row 0 holds the title in column 3. Without dates, the author row is row 1 and the titles
    // start at row 2. With dates, the dates go on row 1, the author on row 2, and the titles start
    // at row 3.
    out.label(0, 3, m_titleName);
    int row = 1;
    if (!trimmed(m_beginDate).isEmpty())
        out.label(row, 0, m_beginDate);
    if (!trimmed(m_endDate).isEmpty())
        out.label(row, 5, m_endDate);
    if (headerRows() == 3)
        ++row;
    out.label(row, 0, QStringLiteral("制表人：") + m_userName);
    out.label(row, 5, QStringLiteral("制表时间：") + dateTimeText(services().clock->now()));
    ++row;

    const int levels = titleLevels();
    std::vector<QStringList> parts;
    for (int c : layout.visibleColumns)
        parts.push_back(m_grid->columnCaption(c).split(QLatin1Char('|')));
    // A caption with fewer levels than the deepest one gets empty labels on the remaining title
    // rows, so every column fills every title row.
    for (int level = 0; level < levels; ++level, ++row) {
        int column = 0;
        for (const QStringList &p : parts)
            out.label(row, column++, level < p.size() ? QStringView(p.at(level)) : QStringView());
    }

    std::vector<CellWriter> writers;
    for (int f : layout.dataFields)
        writers.emplace_back(data, f);
    for (int record = 0; record < layout.records; ++record, ++row) {
        // storedRow maps the view's record order to its place in storage, so the rows come out in
        // the grid's order.
        const size_t stored = data.storedRow(record);
        int column = 0;
        for (CellWriter &writer : writers)
            writer.write(out, row, column++, stored);
        if (m_progress)
            m_progress->setPosition(record + 1);
    }

    int column = 0;
    for (int c : layout.visibleColumns)
        out.label(row, column++, m_grid->footerFixedText(c));
    // eof and flush must come before commit, because the rename exposes only what has already
    // reached the file. If an exception skips commit, ReplacingFile removes the partial file.
    out.eof();
    out.flush();
    file.commit();
}

} // namespace vadev
