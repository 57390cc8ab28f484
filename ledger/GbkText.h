#pragma once

#include <QByteArray>
#include <QStringView>

namespace vadev {

// Text in the Chinese code page 936 (GBK), as spreadsheet cells store it: one byte for ASCII, two for
// a Chinese character. A character GBK cannot hold becomes "?" instead of ending the export.
class GbkEncoder {
public:
    GbkEncoder();
    ~GbkEncoder();
    GbkEncoder(const GbkEncoder &) = delete;
    GbkEncoder &operator=(const GbkEncoder &) = delete;

    // Appends the GBK bytes of text to out; returns how many bytes were appended.
    qsizetype append(QStringView text, QByteArray &out);
    QByteArray encode(QStringView text);

private:
    void *m_cd; // iconv_t
    QByteArray m_utf8;
};

} // namespace vadev
