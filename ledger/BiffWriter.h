#pragma once

#include "ledger/GbkText.h"

#include <QByteArray>
#include <QStringView>

class QIODevice;

namespace vadev {

// The records of a bare BIFF worksheet stream, written through a buffer of its own so that each
// record reaches the file as it is made and the sheet is never held whole. Rows and columns are
// zero-based 16-bit values; texts are stored in GBK. Failures throw vadev::Error with the device's text.
class BiffWriter {
public:
    static constexpr int maxRow = 0xFFFF;
    static constexpr qint64 rkMin = -(qint64(1) << 29);
    static constexpr qint64 rkMax = (qint64(1) << 29) - 1;

    explicit BiffWriter(QIODevice &out);

    void bof();
    void codePage(quint16 codePage);
    void label(int row, int column, QStringView text);
    void number(int row, int column, double value);
    // An RK cell when the value fits 30 bits, otherwise a NUMBER cell holding it exactly.
    void integer(int row, int column, qint64 value);
    void blank(int row, int column);
    void eof();
    void flush();

private:
    void header(quint16 type, quint16 length);
    void put16(quint16 value);
    void put32(quint32 value);
    void putDouble(double value);
    void cell(quint16 type, quint16 length, int row, int column, quint16 format);
    void flushIfFull();

    QIODevice &m_out;
    QByteArray m_buffer;
    QByteArray m_text;
    GbkEncoder m_gbk;
};

} // namespace vadev
