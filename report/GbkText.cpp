/*
 * Converts UTF-16 text to GBK bytes through one iconv descriptor, which the constructor opens and
 * the destructor closes. Its answers are cached in a table of 256-character blocks that fills on
 * first use. write() does the per-character work on a caller's buffer, and append() and encode()
 * wrap it for a QByteArray. ASCII skips the table, and surrogates or unmapped characters become
 * "?".
 */
#include "report/GbkText.h"

#include "platform/Error.h"

#include <QString>

#include <cstdint>
#include <iconv.h>

namespace vadev {

namespace {
iconv_t handle(void *cd)
{
    return static_cast<iconv_t>(cd);
}
} // namespace

GbkEncoder::GbkEncoder() : m_cd(iconv_open("GBK", "UTF-16LE"))
{
    // (iconv_t)-1 is how iconv_open says it failed; there is no other way to spell it.
    if (m_cd == reinterpret_cast<void *>(static_cast<intptr_t>(-1))) // NOLINT(performance-no-int-to-ptr)
        throw Error(QStringLiteral("The C library cannot convert text to GBK (iconv)."));
}

GbkEncoder::~GbkEncoder()
{
    iconv_close(handle(m_cd));
}

const GbkEncoder::Block &GbkEncoder::block(char16_t c)
{
    // The high byte of the UTF-16 unit picks the block; a missing block is filled for all 256 low
    // bytes at once.
    std::unique_ptr<Block> &slot = m_blocks[c >> 8];
    if (!slot) {
        slot = std::make_unique<Block>();
        for (unsigned low = 0; low < 256; ++low) {
            const char16_t unit = static_cast<char16_t>((c & 0xFF00) | low);
            char in[2] = {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
            char out[4] = {};
            char *inPtr = in;
            char *outPtr = out;
            size_t inLeft = 2;
            size_t outLeft = sizeof out;
            // Resets the descriptor's conversion state before each unit, so an earlier failed call
            // cannot affect this one.
            iconv(handle(m_cd), nullptr, nullptr, nullptr, nullptr);
            const bool ok = iconv(handle(m_cd), &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1);
            const auto written = sizeof out - outLeft;
            // A two-byte result is stored lead byte high, so bytes B0 A1 become 0xB0A1; a failed
            // conversion leaves the entry 0.
            if (ok && written == 2)
                (*slot)[low] =
                    static_cast<quint16>(static_cast<unsigned char>(out[0]) << 8 | static_cast<unsigned char>(out[1]));
            else if (ok && written == 1)
                (*slot)[low] = static_cast<unsigned char>(out[0]);
        }
    }
    return *slot;
}

qsizetype GbkEncoder::append(QStringView text, QByteArray &out)
{
    const qsizetype start = out.size();
    // Two bytes per UTF-16 unit is the most write() can emit, so the array is grown to that, then
    // cut back to what was written.
    out.resize(start + 2 * text.size());
    out.resize(start + write(text, out.data() + start));
    return out.size() - start;
}

qsizetype GbkEncoder::write(QStringView text, char *dest)
{
    char *p = dest;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80) {
            *p++ = static_cast<char>(c);
            continue;
        }
        // A whole surrogate pair becomes one "?" and both units are consumed; a lone surrogate
        // gets code 0 below, also "?".
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            *p++ = '?'; // beyond the characters GBK has
            ++i;
            continue;
        }
        const quint16 code = QChar::isSurrogate(c) ? 0 : this->code(c);
        if (code > 0xFF) {
            *p++ = static_cast<char>(code >> 8);
            *p++ = static_cast<char>(code & 0xFF);
        } else {
            *p++ = code ? static_cast<char>(code) : '?';
        }
    }
    return p - dest;
}

QByteArray GbkEncoder::encode(QStringView text)
{
    QByteArray out;
    append(text, out);
    return out;
}

} // namespace vadev
