#include "report/BiffWriter.h"

#include "platform/Error.h"

#include <QIODevice>

#include <cstring>

namespace vadev {

namespace {
constexpr quint16 typeBof = 0x0809;
constexpr quint16 typeCodePage = 0x0042;
constexpr quint16 typeLabel = 0x0204;
constexpr quint16 typeNumber = 0x0203;
constexpr quint16 typeRk = 0x027E;
constexpr quint16 typeBlank = 0x0201;
constexpr quint16 typeEof = 0x000A;
constexpr quint16 blankFormat = 0x0017;
// The record length is 16-bit and covers the 8 bytes before the text.
constexpr qsizetype maxTextBytes = 0xFFFF - 8;
// The bytes of a long text that fit a record, cut before a character that would not fit whole
// (a GBK lead byte is 0x81 or more).
qsizetype fittingLength(const QByteArray &text)
{
    qsizetype end = 0;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype width = static_cast<unsigned char>(text.at(i)) >= 0x81 ? 2 : 1;
        if (i + width > maxTextBytes)
            break;
        i += width;
        end = i;
    }
    return end;
}
} // namespace

BiffWriter::BiffWriter(QIODevice &out) : m_out(out), m_buffer(std::make_unique<char[]>(bufferSize + 4 + 0xFFFF))
{
}

void BiffWriter::outsideSheet(int row, int column)
{
    throw Error(QStringLiteral("Cell (%1, %2) lies outside a worksheet.").arg(row).arg(column));
}

void BiffWriter::bof()
{
    header(typeBof, 8);
    put16(0x0000); // version
    put16(0x0010); // worksheet
    put16(0x0000); // build
    put16(0x0000); // year
}

void BiffWriter::codePage(quint16 codePage)
{
    header(typeCodePage, 2);
    put16(codePage);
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
    cell(typeBlank, 6, row, column, blankFormat);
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
}

} // namespace vadev
