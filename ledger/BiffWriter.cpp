/*
 * Writes BIFF records in little-endian order into a buffer and sends the buffer to the device once
 * it reaches 64 KiB, a check made only after each cell record. bof, codePage and eof never flush,
 * so flush must follow eof for the end of the stream to reach the device. Cell records check the
 * row and column before writing any byte, so a thrown error leaves no half-written record in the
 * buffer.
 */
#include "ledger/BiffWriter.h"

#include "platform/Error.h"

#include <QIODevice>

#include <bit>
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
constexpr qsizetype bufferSize = 64 * 1024;
// The record length is 16-bit and covers the 8 bytes before the text.
constexpr qsizetype maxTextBytes = 0xFFFF - 8;
} // namespace

BiffWriter::BiffWriter(QIODevice &out) : m_out(out)
{
    // Room for a full buffer plus the largest record, a label of 4 + 8 + 65527 bytes, so appending
    // never has to grow the buffer before flushIfFull runs.
    m_buffer.reserve(bufferSize + 0x10000 + 16);
}

void BiffWriter::put16(quint16 value)
{
    // Low byte first; put32 and putDouble build on this one, low half first.
    const char bytes[2] = {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
    m_buffer.append(bytes, 2);
}

void BiffWriter::put32(quint32 value)
{
    put16(static_cast<quint16>(value & 0xFFFF));
    put16(static_cast<quint16>(value >> 16));
}

void BiffWriter::putDouble(double value)
{
    const auto bits = std::bit_cast<quint64>(value);
    put32(static_cast<quint32>(bits & 0xFFFFFFFFu));
    put32(static_cast<quint32>(bits >> 32));
}

void BiffWriter::header(quint16 type, quint16 length)
{
    put16(type);
    put16(length);
}

void BiffWriter::cell(quint16 type, quint16 length, int row, int column, quint16 format)
{
    // The check comes before header(), so a rejected cell writes nothing at all.
    if (row < 0 || row > maxRow || column < 0 || column > 0xFFFF)
        throw Error(QStringLiteral("Cell (%1, %2) lies outside a worksheet.").arg(row).arg(column));
    header(type, length);
    put16(static_cast<quint16>(row));
    put16(static_cast<quint16>(column));
    put16(format);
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
    m_text.resize(0);
    m_gbk.append(text, m_text);
    // GBK bytes of 0x81 or more are taken as the first byte of a two-byte pair. For example, with
    // the limit at 65527, a pair starting at byte 65526 would end past the limit, so the text is
    // cut to 65526 bytes.
    if (m_text.size() > maxTextBytes) {
        // Cut before the last whole character that fits: a GBK lead byte is 0x81 or more.
        qsizetype end = 0;
        for (qsizetype i = 0; i < m_text.size();) {
            const qsizetype width = static_cast<unsigned char>(m_text.at(i)) >= 0x81 ? 2 : 1;
            if (i + width > maxTextBytes)
                break;
            i += width;
            end = i;
        }
        m_text.truncate(end);
    }
    const auto n = static_cast<quint16>(m_text.size());
    // The length 8 covers the row, column, format and text-length fields; with the cut above, 8 +
    // n never exceeds 0xFFFF.
    cell(typeLabel, static_cast<quint16>(8 + n), row, column, 0x0000);
    put16(n);
    m_buffer.append(m_text);
    flushIfFull();
}

void BiffWriter::number(int row, int column, double value)
{
    // A length of 14 covers 6 bytes of row, column and format plus the 8-byte double.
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
    // Shifted left two bits with bit 1 set to mark an integer and bit 0 clear for no division by
    // 100; 5 is stored as 22. The 30-bit range keeps the product within 32 bits.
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
    // Not followed by a flush, so the caller's flush() pushes out the final records.
    header(typeEof, 0);
}

void BiffWriter::flushIfFull()
{
    if (m_buffer.size() >= bufferSize)
        flush();
}

void BiffWriter::flush()
{
    if (m_buffer.isEmpty())
        return;
    // A short write throws and leaves the buffer as it was.
    if (m_out.write(m_buffer) != m_buffer.size())
        throw Error(m_out.errorString());
    m_buffer.resize(0); // keeps the capacity
}

} // namespace vadev
