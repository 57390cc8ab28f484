#include "report/BiffWriter.h"

#include "platform/Error.h"

#include <QIODevice>

#include <cstring>

namespace vadev {

namespace {
constexpr quint16 typeBof = 0x0809;
constexpr quint16 typeCodePage = 0x0042;
constexpr quint16 typeFont = 0x0031;
constexpr quint16 typeXf = 0x00E0;
constexpr quint16 typeBoundSheet = 0x0085;
constexpr quint16 biff5 = 0x0500;
constexpr quint16 workbookStream = 0x0005;
constexpr quint16 worksheetStream = 0x0010;
constexpr quint16 chineseCodePage = 936;
constexpr quint8 gb2312CharSet = 134;
// Cells name format 0; blank cells name 0x17, so the formats run up to it. The first 15 are the
// style formats every workbook starts with, the rest cell formats.
constexpr int styleFormats = 15;
constexpr int formats = BiffWriter::blankFormatIndex + 1;
constexpr quint16 typeLabel = 0x0204;
constexpr quint16 typeNumber = 0x0203;
constexpr quint16 typeRk = 0x027E;
constexpr quint16 typeBlank = 0x0201;
constexpr quint16 typeEof = 0x000A;
// The record length is 16-bit and covers the 8 bytes before the text.
constexpr qsizetype maxTextBytes = 0xFFFF - 8;
// The bytes of a long text that fit a record, cut before a character that would not fit whole
// (a GBK lead byte is 0x81 or more).
qsizetype fittingLength(const QByteArray &text, qsizetype limit = maxTextBytes)
{
    qsizetype end = 0;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype width = static_cast<unsigned char>(text.at(i)) >= 0x81 ? 2 : 1;
        if (i + width > limit)
            break;
        i += width;
        end = i;
    }
    return end;
}
} // namespace

BiffWriter::BiffWriter(QIODevice &out) : m_out(out), m_buffer(std::make_unique<char[]>(bufferSize + 4 + 0xFFFF)) {}

void BiffWriter::outsideSheet(int row, int column)
{
    throw Error(QStringLiteral("Cell (%1, %2) lies outside a worksheet.").arg(row).arg(column));
}

void BiffWriter::bof(quint16 streamType)
{
    header(typeBof, 8);
    put16(biff5);
    put16(streamType);
    put16(0x0000); // build
    put16(0x0000); // year
}

void BiffWriter::begin(QStringView sheetName)
{
    if (m_used != 0 || m_flushed)
        throw Error(QStringLiteral("The workbook part must open the stream."));
    bof(workbookStream);
    header(typeCodePage, 2);
    put16(chineseCodePage);

    const QByteArray fontName = m_gbk.encode(u"宋体");
    header(typeFont, static_cast<quint16>(15 + fontName.size()));
    put16(240);             // height in twentieths of a point
    put16(0x0000);          // not italic or struck out
    put16(0x7FFF);          // automatic colour
    put16(400);             // normal weight
    put16(0x0000);          // no super- or subscript
    m_buffer[m_used++] = 0; // not underlined
    m_buffer[m_used++] = 0; // family
    m_buffer[m_used++] = static_cast<char>(gb2312CharSet);
    m_buffer[m_used++] = 0; // reserved
    m_buffer[m_used++] = static_cast<char>(fontName.size());
    std::memcpy(m_buffer.get() + m_used, fontName.constData(), static_cast<size_t>(fontName.size()));
    m_used += fontName.size();

    for (int i = 0; i < formats; ++i) {
        header(typeXf, 16);
        put16(0x0000);                             // font 0
        put16(0x0000);                             // general number format
        put16(i < styleFormats ? 0xFFF5 : 0x0001); // style (no parent) or locked cell of style 0
        put16(0x0020);                             // aligned by type, at the bottom
        put16(0x20C0);                             // automatic colours, no pattern
        put16(0x0000);                             // no borders
        put32(0x00000000);
    }

    QByteArray name = m_gbk.encode(sheetName);
    name.truncate(fittingLength(name, 31));
    // The worksheet's BOF follows this record and the workbook part's EOF.
    const qsizetype sheetStart = m_used + 4 + 7 + name.size() + 4;
    header(typeBoundSheet, static_cast<quint16>(7 + name.size()));
    put32(static_cast<quint32>(sheetStart));
    put16(0x0000); // visible worksheet
    m_buffer[m_used++] = static_cast<char>(name.size());
    std::memcpy(m_buffer.get() + m_used, name.constData(), static_cast<size_t>(name.size()));
    m_used += name.size();
    eof();
    bof(worksheetStream);
}

void BiffWriter::label(int row, int column, QStringView text)
{
    const char *bytes = nullptr;
    qsizetype n = 0;
    if (2 * text.size() <= maxTextBytes) {
        // Encoded straight into the buffer, after the 12 bytes of the record's head.
        bytes = m_buffer.get() + m_used + 12;
        n = m_gbk.write(text, m_buffer.get() + m_used + 12);
    } else {
        m_text.resize(0);
        m_gbk.append(text, m_text);
        n = fittingLength(m_text);
        bytes = m_text.constData();
    }
    label(row, column, bytes, n);
}

void BiffWriter::label(int row, int column, const char *gbk, qsizetype size)
{
    cell(typeLabel, static_cast<quint16>(8 + size), row, column, 0x0000);
    put16(static_cast<quint16>(size));
    // A text encoded straight into the buffer is already where it belongs.
    if (gbk != m_buffer.get() + m_used)
        std::memmove(m_buffer.get() + m_used, gbk, static_cast<size_t>(size));
    m_used += size;
    flushIfFull();
}

QByteArray BiffWriter::encode(QStringView text)
{
    QByteArray bytes = m_gbk.encode(text);
    bytes.truncate(fittingLength(bytes));
    return bytes;
}

void BiffWriter::number(int row, int column, double value)
{
    cell(typeNumber, 14, row, column, 0x0000);
    putDouble(value);
    flushIfFull();
}

void BiffWriter::integer(int row, int column, qint64 value)
{
    if (value < rkMin || value > rkMax) {
        number(row, column, static_cast<double>(value));
        return;
    }
    cell(typeRk, 10, row, column, 0x0000);
    put32(static_cast<quint32>(static_cast<qint32>(value) * 4 + 2));
    flushIfFull();
}

void BiffWriter::blank(int row, int column)
{
    cell(typeBlank, 6, row, column, blankFormatIndex);
    flushIfFull();
}

void BiffWriter::eof()
{
    header(typeEof, 0);
}

void BiffWriter::flush()
{
    if (m_used == 0)
        return;
    // A write the disk cuts short reports no error; the next one, for the rest, fails with the system's reason.
    for (qint64 done = 0; done < m_used;) {
        const qint64 written = m_out.write(m_buffer.get() + done, m_used - done);
        if (written <= 0)
            throw Error(m_out.errorString());
        done += written;
    }
    m_used = 0;
    m_flushed = true;
}

} // namespace vadev
