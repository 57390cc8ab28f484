#include "report/PdfTextMap.h"

#include <QFile>
#include <QSaveFile>

namespace vadev {

namespace {
// The ideograph a Kangxi radical (U+2F00-U+2FD5) or a CJK radical supplement (U+2E80-U+2EF3) stands for,
// or 0 when it stands for none.
char16_t ideographFor(char16_t code)
{
    if (code < 0x2E80 || code > 0x2FDF)
        return 0;
    const QString ideograph = QString(QChar(code)).normalized(QString::NormalizationForm_KC);
    if (ideograph.size() != 1 || ideograph.at(0).unicode() < 0x3400)
        return 0;
    return ideograph.at(0).unicode();
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The four-digit code "<XXXX>" at position i, or -1.
int codeAt(const QByteArray &data, qsizetype i)
{
    if (i + 5 >= data.size() || data.at(i) != '<' || data.at(i + 5) != '>')
        return -1;
    int value = 0;
    for (int k = 1; k <= 4; ++k) {
        const int digit = hexValue(data.at(i + k));
        if (digit < 0)
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

void writeCode(QByteArray &data, qsizetype i, char16_t code)
{
    static const char digits[] = "0123456789ABCDEF";
    for (int k = 4; k >= 1; --k) {
        data[i + k] = digits[code & 0xF];
        code >>= 4;
    }
}

// One line of a bfrange section: "<first> <last> <code>" maps one glyph (first == last) or a run of glyphs
// to consecutive codes; "<first> <last> [<code> <code> ...]" lists a code per glyph. Only single codes
// and listed codes are replaced: a run starting at a radical would shift every code after it.
void repairRangeLine(QByteArray &data, qsizetype begin, qsizetype end)
{
    const int first = codeAt(data, begin);
    const int last = codeAt(data, begin + 7);
    if (first < 0 || last < 0)
        return;
    qsizetype i = begin + 14;
    const bool list = i < end && data.at(i) == '[';
    if (!list && first != last)
        return;
    for (; i < end; ++i) {
        const int code = codeAt(data, i);
        if (code < 0)
            continue;
        if (const char16_t ideograph = ideographFor(char16_t(code)))
            writeCode(data, i, ideograph);
        i += 5;
    }
}
} // namespace

QByteArray withIdeographsForRadicals(QByteArray pdf)
{
    static const QByteArray mapName("/CMapName /Adobe-Identity-UCS");
    static const QByteArray rangesBegin("beginbfrange");
    static const QByteArray rangesEnd("endbfrange");
    static const QByteArray mapEnd("endcmap");
    for (qsizetype at = pdf.indexOf(mapName); at >= 0; at = pdf.indexOf(mapName, at + 1)) {
        const qsizetype stop = pdf.indexOf(mapEnd, at);
        if (stop < 0)
            break;
        for (qsizetype section = pdf.indexOf(rangesBegin, at); section >= 0 && section < stop;
             section = pdf.indexOf(rangesBegin, section + 1)) {
            const qsizetype sectionEnd = pdf.indexOf(rangesEnd, section);
            if (sectionEnd < 0 || sectionEnd > stop)
                break;
            qsizetype line = pdf.indexOf('\n', section) + 1;
            while (line > 0 && line < sectionEnd) {
                qsizetype lineEnd = pdf.indexOf('\n', line);
                if (lineEnd < 0 || lineEnd > sectionEnd)
                    lineEnd = sectionEnd;
                repairRangeLine(pdf, line, lineEnd);
                line = lineEnd + 1;
            }
        }
    }
    return pdf;
}

bool repairPdfTextMap(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray before = file.readAll();
    file.close();
    const QByteArray after = withIdeographsForRadicals(before);
    if (after == before)
        return true;
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write(after);
    return out.commit();
}

} // namespace vadev
