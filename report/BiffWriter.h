#pragma once

#include "report/GbkText.h"

#include <QByteArray>
#include <QStringView>

#include <bit>
#include <cstring>
#include <memory>

class QIODevice;

namespace vadev {

// The records of a bare BIFF stream holding one worksheet, written through a buffer of its own so that
// each record reaches the file as it is made and the sheet is never held whole. Rows and columns are
// zero-based 16-bit values; texts are stored in GBK. Failures throw vadev::Error with the device's text.
//
// The stream starts with a small workbook part (code page, one font with the Chinese character set,
// the cell formats, the sheet's name and place) before the worksheet itself: one spreadsheet program
// reads the texts of a worksheet-only stream in a Western code page whatever the stream says, and
// drops every text cell whose format it cannot find.
class BiffWriter {
    static_assert(std::endian::native == std::endian::little, "records are written in the machine's byte order");

public:
    static constexpr int maxRow = 0xFFFF;
    static constexpr qint64 rkMin = -(qint64(1) << 29);
    static constexpr qint64 rkMax = (qint64(1) << 29) - 1;
    static constexpr qsizetype bufferSize = qsizetype(64) * 1024;
    static constexpr quint16 blankFormatIndex = 0x0017;

    explicit BiffWriter(QIODevice &out);

    // The workbook part and the worksheet's BOF; must come first.
    void begin(QStringView sheetName);
    void label(int row, int column, QStringView text);
    // A text cell from bytes already in GBK (from encode(), or ASCII).
    void label(int row, int column, const char *gbk, qsizetype size);
    // The GBK bytes of a text as a cell holds them (a text too long for one record is cut).
    QByteArray encode(QStringView text);
    void number(int row, int column, double value);
    // An RK cell when the value fits 30 bits, otherwise a NUMBER cell holding it exactly.
    void integer(int row, int column, qint64 value);
    void blank(int row, int column);
    void eof();
    void flush();

private:
    void header(quint16 type, quint16 length)
    {
        put16(type);
        put16(length);
    }
    void put16(quint16 value)
    {
        m_buffer[m_used++] = static_cast<char>(value & 0xFF);
        m_buffer[m_used++] = static_cast<char>(value >> 8);
    }
    void put32(quint32 value)
    {
        put16(static_cast<quint16>(value & 0xFFFF));
        put16(static_cast<quint16>(value >> 16));
    }
    void putDouble(double value)
    {
        std::memcpy(m_buffer.get() + m_used, &value, 8); // the file is little-endian, like this machine
        m_used += 8;
    }
    void bof(quint16 streamType);
    void cell(quint16 type, quint16 length, int row, int column, quint16 format)
    {
        if (row < 0 || row > maxRow || column < 0 || column > 0xFFFF) [[unlikely]]
            outsideSheet(row, column);
        header(type, length);
        put16(static_cast<quint16>(row));
        put16(static_cast<quint16>(column));
        put16(format);
    }
    [[noreturn]] static void outsideSheet(int row, int column);
    void flushIfFull()
    {
        if (m_used >= bufferSize)
            flush();
    }

    QIODevice &m_out;
    std::unique_ptr<char[]> m_buffer; // room for a full buffer and one more record of any length
    qsizetype m_used = 0;
    bool m_flushed = false;
    QByteArray m_text;
    GbkEncoder m_gbk;
};

} // namespace vadev
