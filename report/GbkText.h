#pragma once

#include <QByteArray>
#include <QStringView>

#include <array>
#include <memory>

namespace vadev {

// Text in the Chinese code page 936 (GBK), as spreadsheet cells store it: one byte for ASCII, two for
// a Chinese character. A character GBK cannot hold becomes "?" instead of ending the export.
// The C library's iconv does the conversion; its answers are kept in a table by blocks of 256
// characters, so a long export asks it once per block instead of once per cell.
class GbkEncoder {
public:
    GbkEncoder();
    ~GbkEncoder();
    GbkEncoder(const GbkEncoder &) = delete;
    GbkEncoder &operator=(const GbkEncoder &) = delete;

    // Writes the GBK bytes of text to dest, which has room for 2 × text.size() bytes; returns their number.
    qsizetype write(QStringView text, char *dest);
    // Appends the GBK bytes of text to out; returns how many bytes were appended.
    qsizetype append(QStringView text, QByteArray &out);
    QByteArray encode(QStringView text);

private:
    using Block = std::array<quint16, 256>; // GBK code (lead byte high), 0 when there is none
    quint16 code(char16_t c)
    {
        const Block *b = m_blocks[c >> 8].get();
        return (b ? *b : block(c))[c & 0xFF];
    }
    const Block &block(char16_t c);

    void *m_cd; // iconv_t
    std::array<std::unique_ptr<Block>, 256> m_blocks;
};

} // namespace vadev
