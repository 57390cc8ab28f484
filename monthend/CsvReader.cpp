/*
 * Reads a CSV file into a CsvTable. readCsvBytes checks the size before reading, decode takes
 * UTF-8 or falls back to GB18030 through iconv, and guessDelimiter picks comma or semicolon from
 * the first record. Parser then walks the text once as a state machine, filling records, cells and
 * starting line numbers. Each limit in CsvLimits is checked as soon as it is reached, so an
 * oversized input throws Error before the table grows further. Encoding and delimiter are stored
 * in the table for the caller to show.
 */
#include "monthend/CsvReader.h"

#include "platform/Error.h"

#include <QFile>
#include <QStringDecoder>

#include <iconv.h>

#include <cstdint>
#include <memory>

namespace vadev {

namespace {
// GB18030 is the superset of GBK the C library decodes; a file written as GBK reads the same through it.
QString fromGbk(const QByteArray &bytes)
{
    iconv_t converter = iconv_open("UTF-16LE", "GB18030");
    // (iconv_t)-1 is how iconv_open says it failed; there is no other way to spell it.
    if (converter == reinterpret_cast<iconv_t>(static_cast<intptr_t>(-1))) // NOLINT(performance-no-int-to-ptr)
        throw Error(QStringLiteral("系统不能转换 GBK 编码。"));
    // The unique_ptr closes the converter on every exit, including the throw below.
    const std::unique_ptr<void, int (*)(iconv_t)> closer(converter, iconv_close);
    // input.data() gives the non-const pointer iconv advances; the caller's bytes are not handed
    // over directly.
    QByteArray input = bytes;
    QString text(bytes.size(), Qt::Uninitialized); // GBK never takes fewer bytes than UTF-16 code units
    char *in = input.data();
    size_t inLeft = size_t(input.size());
    char *out = reinterpret_cast<char *>(text.data());
    size_t outLeft = size_t(text.size()) * 2;
    // Any invalid or incomplete sequence fails the whole file; by now it is already known not to
    // be valid UTF-8.
    if (iconv(converter, &in, &inLeft, &out, &outLeft) == size_t(-1))
        throw Error(QStringLiteral("文件既不是 UTF-8 也不是 GBK 编码的文本，无法导入。"));
    // outLeft counts unused bytes, two per code unit. For example, 6 GBK bytes forming three
    // characters reserve 12 bytes, use 6, and leave 3 units to cut.
    text.truncate(text.size() - qsizetype(outLeft / 2));
    return text;
}

QString decode(const QByteArray &bytes, CsvEncoding &encoding)
{
    // A NUL byte marks the file as binary before any decoding is tried.
    if (bytes.contains('\0'))
        throw Error(QStringLiteral("文件含有二进制数据，不是 CSV 文本文件。"));
    // The whole buffer is decoded at once, and hasError reports any invalid sequence in it; only
    // then is GBK tried.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError()) {
        encoding = CsvEncoding::Utf8;
        // A leading byte-order mark is dropped so it does not end up in the first cell.
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        return text;
    }
    encoding = CsvEncoding::Gbk;
    return fromGbk(bytes);
}

// Counts delimiters in the first record, outside quotes.
QChar guessDelimiter(const QString &text)
{
    int commas = 0;
    int semicolons = 0;
    bool quoted = false;
    // A quote toggles quoting, so a doubled quote toggles twice and leaves it unchanged. Counting
    // stops at the first line break outside quotes, and a tie picks the comma.
    for (const QChar c : text) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (!quoted && (c == QLatin1Char('\n') || c == QLatin1Char('\r')))
            break;
        else if (!quoted && c == QLatin1Char(','))
            ++commas;
        else if (!quoted && c == QLatin1Char(';'))
            ++semicolons;
    }
    return semicolons > commas ? QLatin1Char(';') : QLatin1Char(',');
}

class Parser {
public:
    Parser(const QString &text, QChar delimiter, const CsvLimits &limits, CsvTable &table)
        : m_text(text), m_delimiter(delimiter), m_limits(limits), m_table(table)
    {
    }

    // Inside quotes, a doubled quote adds one quote, a lone quote closes quoting, and line breaks
    // stay in the cell while m_line still counts them. A CR LF pair counts once, at its LF.
    void run()
    {
        const qsizetype size = m_text.size();
        qsizetype i = 0;
        while (i < size) {
            const QChar c = m_text.at(i);
            if (m_quoted) {
                if (c == QLatin1Char('"')) {
                    if (i + 1 < size && m_text.at(i + 1) == QLatin1Char('"')) {
                        addChar(c);
                        i += 2;
                        continue;
                    }
                    m_quoted = false;
                } else {
                    if (c == QLatin1Char('\n') ||
                        (c == QLatin1Char('\r') && !(i + 1 < size && m_text.at(i + 1) == QLatin1Char('\n'))))
                        ++m_line;
                    addChar(c);
                }
                ++i;
                continue;
            }
            // A quote opens quoting only at the very start of a cell; elsewhere it is an ordinary
            // character, so ab"c keeps its quote. Text after a closing quote is appended to the
            // same cell.
            if (c == QLatin1Char('"') && m_cell.isEmpty() && !m_cellQuoted) {
                m_quoted = true;
                m_cellQuoted = true;
                m_recordHasText = true;
            } else if (c == m_delimiter) {
                endCell();
                m_recordHasText = true;
            } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
                if (c == QLatin1Char('\r') && i + 1 < size && m_text.at(i + 1) == QLatin1Char('\n'))
                    ++i;
                endRecord();
                ++m_line;
                m_recordLine = m_line;
            } else {
                addChar(c);
                // Whitespace alone does not make a record, so blank and space-only lines are
                // skipped.
                if (!c.isSpace())
                    m_recordHasText = true;
            }
            ++i;
        }
        // An unclosed quote is reported at the line where its record started.
        if (m_quoted)
            throw Error(QStringLiteral("第 %1 行的引号没有结束，文件不完整。").arg(m_recordLine));
        // Flushes the last record when the text has no trailing line break.
        endRecord();
        if (m_table.records.empty())
            throw Error(QStringLiteral("文件是空的，没有可导入的记录。"));
    }

private:
    void addChar(QChar c)
    {
        // The count covers every character the record adds to its cells, including quoted line
        // breaks, and resets in endRecord.
        if (++m_recordChars > m_limits.maxRecordChars)
            throw Error(QStringLiteral("第 %1 行超过 %2 个字符，不像是账目文件，没有导入。")
                            .arg(m_recordLine)
                            .arg(m_limits.maxRecordChars));
        m_cell.append(c);
    }
    void endCell()
    {
        // A cell is refused once the record already holds maxFields cells, so a record holds at
        // most maxFields cells.
        if (int(m_record.size()) >= m_limits.maxFields)
            throw Error(QStringLiteral("第 %1 行超过 %2 列，不像是账目文件，没有导入。")
                            .arg(m_recordLine)
                            .arg(m_limits.maxFields));
        m_record << m_cell;
        m_cell.clear();
        m_cellQuoted = false;
    }
    void endRecord()
    {
        // A record without text is dropped without touching the limits. Its last cell is closed
        // here, because a record ends without a delimiter.
        if (m_recordHasText) {
            endCell();
            if (int(m_table.records.size()) >= m_limits.maxRecords)
                throw Error(QStringLiteral("文件超过 %1 行，请分成几个文件导入。").arg(m_limits.maxRecords));
            m_table.records.push_back(m_record);
            m_table.lines.push_back(m_recordLine);
        }
        m_record.clear();
        m_cell.clear();
        m_cellQuoted = false;
        m_recordHasText = false;
        m_recordChars = 0;
    }

    const QString &m_text;
    QChar m_delimiter;
    const CsvLimits &m_limits;
    CsvTable &m_table;
    QStringList m_record;
    QString m_cell;
    bool m_quoted = false;
    bool m_cellQuoted = false;
    bool m_recordHasText = false;
    qsizetype m_recordChars = 0;
    int m_line = 1;
    int m_recordLine = 1;
};

Error tooLarge(const CsvLimits &limits)
{
    // The limit is shown in whole MiB: the default 16 MiB reads 16, and a limit that is not a
    // multiple of 1 MiB rounds down.
    return Error(QStringLiteral("文件大于 %1 MB，没有导入。").arg(limits.maxFileBytes / (qint64(1024) * 1024)));
}
} // namespace

QString encodingName(CsvEncoding encoding)
{
    return encoding == CsvEncoding::Gbk ? QStringLiteral("GBK") : QStringLiteral("UTF-8");
}

CsvTable parseCsv(const QByteArray &bytes, const CsvLimits &limits, QChar delimiter)
{
    // The byte limit is checked before decoding, which would otherwise build a second full copy of
    // the text.
    if (bytes.size() > limits.maxFileBytes)
        throw tooLarge(limits);
    CsvTable table;
    const QString text = decode(bytes, table.encoding);
    // A null delimiter means none was chosen, so the first record decides.
    table.delimiter = delimiter.isNull() ? guessDelimiter(text) : delimiter;
    Parser(text, table.delimiter, limits, table).run();
    return table;
}

QByteArray readCsvBytes(const QString &path, const CsvLimits &limits)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("不能打开文件“%1”：%2").arg(path, file.errorString()));
    if (file.size() > limits.maxFileBytes)
        throw tooLarge(limits);
    // Reads at most one byte past the limit, so a file that grew after the size check still
    // exceeds it, and parseCsv in readCsvFile refuses it.
    QByteArray bytes = file.read(limits.maxFileBytes + 1);
    if (file.error() != QFileDevice::NoError)
        throw Error(QStringLiteral("不能读取文件“%1”：%2").arg(path, file.errorString()));
    return bytes;
}

CsvTable readCsvFile(const QString &path, const CsvLimits &limits)
{
    return parseCsv(readCsvBytes(path, limits), limits);
}

} // namespace vadev
