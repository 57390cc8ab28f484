#include "ledger/GbkText.h"

#include "platform/Error.h"

#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <iconv.h>

namespace vadev {

namespace {
iconv_t handle(void *cd)
{
    return static_cast<iconv_t>(cd);
}

bool isAscii(QStringView text)
{
    for (QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

// Length of the UTF-8 sequence that starts with this byte (1 for a stray continuation byte).
int sequenceLength(unsigned char lead)
{
    if (lead >= 0xF0)
        return 4;
    if (lead >= 0xE0)
        return 3;
    if (lead >= 0xC0)
        return 2;
    return 1;
}
} // namespace

GbkEncoder::GbkEncoder() : m_cd(iconv_open("GBK", "UTF-8"))
{
    if (m_cd == reinterpret_cast<void *>(static_cast<intptr_t>(-1)))
        throw Error(QStringLiteral("The C library cannot convert text to GBK (iconv)."));
}

GbkEncoder::~GbkEncoder()
{
    iconv_close(handle(m_cd));
}

qsizetype GbkEncoder::append(QStringView text, QByteArray &out)
{
    const qsizetype start = out.size();
    if (isAscii(text)) {
        // Most cells are dates and plain words: no need to go through iconv for them.
        out.resize(start + text.size());
        char *p = out.data() + start;
        for (QChar c : text)
            *p++ = static_cast<char>(c.unicode());
        return text.size();
    }
    m_utf8 = text.toUtf8();
    char *in = m_utf8.data();
    size_t inLeft = static_cast<size_t>(m_utf8.size());
    // GBK never needs more bytes than UTF-8 for the same text.
    out.resize(start + m_utf8.size());
    char *dest = out.data() + start;
    size_t outLeft = static_cast<size_t>(m_utf8.size());
    iconv(handle(m_cd), nullptr, nullptr, nullptr, nullptr);
    while (inLeft > 0) {
        if (iconv(handle(m_cd), &in, &inLeft, &dest, &outLeft) != static_cast<size_t>(-1))
            break;
        if (errno != EILSEQ && errno != EINVAL)
            throw Error(QStringLiteral("Text conversion to GBK failed."));
        // A character without a GBK form: write "?" in its place and go on after it.
        const auto skip = std::min<size_t>(inLeft, static_cast<size_t>(sequenceLength(static_cast<unsigned char>(*in))));
        in += skip;
        inLeft -= skip;
        *dest++ = '?';
        --outLeft;
    }
    out.resize(dest - out.data());
    return out.size() - start;
}

QByteArray GbkEncoder::encode(QStringView text)
{
    QByteArray out;
    append(text, out);
    return out;
}

} // namespace vadev
