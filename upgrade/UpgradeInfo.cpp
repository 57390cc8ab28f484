/*
 * Reads a release's information file, made of entries written as "#key=value", or "#key={...}" for
 * a block, which are found without regard to ASCII letter case. InfoFile keeps the text twice, as
 * given and with ASCII letters lowered, searches the lowered copy and cuts values from the
 * original at the same offsets. On top of that come the release file list, the date and method
 * readers, the decision whether the release is newer, and the SHA-256 check of a downloaded file
 * against its entry.
 */
#include "upgrade/UpgradeInfo.h"

#include <QFile>
#include <QHash>
#include <QStringDecoder>

#include <sodium.h>

namespace vadev {

namespace {

// No real release has more files than this, and no address is this long; the limits keep a
// hostile file (a megabyte of "#url1=#url2=..." on one line) from costing gigabytes.
constexpr int maxReleaseFiles = 1000;
constexpr int maxAddressLength = 8192;

QByteArray lowerAsciiLetters(QByteArray text)
{
    // Only A to Z change, so every byte keeps its place and the two copies stay aligned; bytes
    // above 127, such as UTF-8 sequences, pass untouched.
    for (char &c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// Where the value that starts at `from` ends: at the first "}" (block) or the first character below 32.
qsizetype valueEnd(const QByteArray &info, qsizetype from, bool block)
{
    if (block) {
        const qsizetype end = info.indexOf('}', from);
        return end < 0 ? info.size() : end;
    }
    qsizetype end = from;
    // A plain value stops at the first line break or other control byte, or at the end of the
    // text.
    while (end < info.size() && static_cast<unsigned char>(info[end]) >= 32)
        ++end;
    return end;
}

QByteArray valueAt(const QByteArray &info, qsizetype from, bool block)
{
    return info.mid(from, valueEnd(info, from, block) - from);
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The first position of every "#url<digits>=" in the lowered text, by its digits, in one pass, so that
// reading a long list does not search the whole text once per key.
QHash<QByteArray, qsizetype> firstUrlEntries(const QByteArray &lowered)
{
    QHash<QByteArray, qsizetype> first;
    static const QByteArray marker = QByteArrayLiteral("#url");
    // Searching again from one past each match finds every occurrence, even where "#url" appears
    // inside another entry's text.
    for (qsizetype at = lowered.indexOf(marker); at >= 0; at = lowered.indexOf(marker, at + 1)) {
        qsizetype end = at + marker.size();
        while (end < lowered.size() && isDigit(lowered[end]))
            ++end;
        // A "#url" that is not followed by digits and then "=" is not an entry and is skipped.
        if (end >= lowered.size() || lowered[end] != '=')
            continue;
        const QByteArray digits = lowered.mid(at + marker.size(), end - at - marker.size());
        // Only the first position of each number is kept, matching value(), which also takes the
        // first match.
        if (!first.contains(digits))
            first.insert(digits, end + 1);
    }
    return first;
}

// A whole number as a date part is read: leading blanks, a sign, digits and nothing else.
bool readWholeInteger(const QByteArray &text, int &value)
{
    qsizetype i = 0;
    // Only spaces are skipped, and only in front; a blank after the digits makes the whole part
    // fail.
    while (i < text.size() && text[i] == ' ')
        ++i;
    const QByteArray rest = text.mid(i);
    if (rest.isEmpty())
        return false;
    for (qsizetype j = 0; j < rest.size(); ++j) {
        // A sign is allowed only as the first character after the blanks, and a lone sign then
        // fails in toInt.
        if (!isDigit(rest[j]) && !(j == 0 && (rest[j] == '+' || rest[j] == '-')))
            return false;
    }
    bool ok = false;
    value = rest.toInt(&ok);
    return ok;
}

void initSodium()
{
    // The local static makes sodium_init run once, on the first hash.
    static const bool ready = sodium_init() >= 0;
    Q_UNUSED(ready);
}

} // namespace

InfoFile::InfoFile(QByteArray text) : m_text(std::move(text)), m_lowered(lowerAsciiLetters(m_text)) {}

QByteArray InfoFile::value(const QByteArray &key, bool block) const
{
    // The key is lowered like the text, so "Version" and "version" find the same entry; a block
    // entry also needs the brace right after "=".
    QByteArray entry = "#" + lowerAsciiLetters(key) + "=";
    if (block)
        entry += '{';
    // Only the first matching entry counts, and a missing key gives an empty array, just as an
    // empty value does.
    const qsizetype at = m_lowered.indexOf(entry);
    if (at < 0)
        return {};
    return valueAt(m_text, at + entry.size(), block);
}

QByteArray ReadInfoValue(const QByteArray &info, const QByteArray &key, bool block)
{
    return InfoFile(info).value(key, block);
}

QList<ReleaseFile> readReleaseFiles(const InfoFile &info)
{
    const QHash<QByteArray, qsizetype> entries = firstUrlEntries(info.lowered());
    QList<ReleaseFile> files;
    auto take = [&](const QByteArray &digits) {
        const auto found = entries.constFind(digits);
        if (found == entries.constEnd())
            return false;
        const qsizetype from = found.value();
        const qsizetype length = valueEnd(info.text(), from, false) - from;
        if (length == 0 || length > maxAddressLength)
            return false;
        // Each file keeps its key, such as "url2", so its hash entry can be found later.
        files.append({"url" + digits, infoText(info.text().mid(from, length))});
        return true;
    };
    // The unnumbered "#url=" and "#url0=" are tried first, then numbers counting up until one is
    // missing, empty or longer than maxAddressLength, or maxReleaseFiles entries are read. With
    // only "#url1=" and "#url2=", both first tries fail, k runs through 1 and 2, and k = 3 ends
    // the list.
    take(QByteArray());
    take(QByteArrayLiteral("0"));
    for (qsizetype k = files.size() + 1; files.size() < maxReleaseFiles; ++k) {
        if (!take(QByteArray::number(k)))
            break;
    }
    return files;
}

QStringList releaseFileUrls(const QList<ReleaseFile> &files)
{
    QStringList urls;
    urls.reserve(files.size());
    for (const ReleaseFile &file : files)
        urls.append(file.url);
    return urls;
}

QDate ParseVersionDate(const QByteArray &text, const QDate &today)
{
    // The text is read as month/day/year, split at the first two slashes; fewer than two slashes
    // gives today.
    const qsizetype p = text.indexOf('/');
    const qsizetype q = p < 0 ? -1 : text.indexOf('/', p + 1);
    if (q < 0)
        return today;
    int month = 0;
    int day = 0;
    int year = 0;
    if (!readWholeInteger(text.left(p), month) || !readWholeInteger(text.mid(p + 1, q - p - 1), day) ||
        !readWholeInteger(text.mid(q + 1), year))
        return today;
    // A year outside 1 to 9999, and a day that its month cannot have, both fall back to today.
    if (year < 1 || year > 9999)
        return today;
    const QDate date(year, month, day);
    return date.isValid() ? date : today;
}

TupUpgradeMethod upgradeMethodOf(const QByteArray &methodValue)
{
    // Only the first character counts: "1" means external setup, "2" a redirect, and anything
    // else, empty included, self upgrade.
    if (methodValue.startsWith('1'))
        return umUseExternalSetup;
    if (methodValue.startsWith('2'))
        return umRedirectToURL;
    return umSelfUpgrade;
}

QString infoText(const QByteArray &value)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(value);
    // Strict UTF-8 comes first, then GB18030 when this Qt build has that codec, and Latin-1 last,
    // which decodes any bytes.
    if (!utf8.hasError())
        return text;
    QStringDecoder gb("GB18030", QStringDecoder::Flag::Stateless);
    if (gb.isValid()) {
        text = gb(value);
        if (!gb.hasError())
            return text;
    }
    return QString::fromLatin1(value);
}

bool IsNewerVersion(const InfoFile &info, const RunningVersion &running)
{
    if (running.control == byNumber) {
        // Without a comparison function, a program controlled by version number never sees a newer
        // release.
        if (!running.compareVersions)
            return false;
        return running.compareVersions(infoText(info.value("version")), running.versionNumber) > 0;
    }
    // Dates that cannot be read become today, so two unreadable dates compare equal and give
    // false; only a strictly later release date counts as newer.
    const QDate release = ParseVersionDate(info.value("date"), running.today);
    const QDate program = ParseVersionDate(running.versionDate.toLatin1(), running.today);
    return program < release;
}

QByteArray expectedSha256(const InfoFile &info, const QByteArray &urlKey)
{
    // For "url1" the entry is "sha256-url1", and it must hold exactly 64 hexadecimal digits in
    // either case, or the result is empty.
    const QByteArray hex = info.value("sha256-" + urlKey);
    if (hex.size() != 2 * qsizetype(crypto_hash_sha256_BYTES))
        return {};
    for (char c : hex) {
        if (!isDigit(c) && !((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return {};
    }
    return QByteArray::fromHex(hex);
}

QByteArray sha256OfFile(const QString &path)
{
    initSodium();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    // The file is read in 64 KiB pieces, so a large file is hashed without being loaded whole.
    QByteArray chunk(qsizetype(64) * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 got = file.read(chunk.data(), chunk.size());
        // A read error gives an empty result, which releaseFileHashMatches treats as a mismatch;
        // an empty file still yields a full 32-byte digest.
        if (got < 0)
            return {};
        if (got == 0)
            break;
        crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char *>(chunk.constData()),
                                  static_cast<unsigned long long>(got));
    }
    QByteArray digest(crypto_hash_sha256_BYTES, Qt::Uninitialized);
    crypto_hash_sha256_final(&state, reinterpret_cast<unsigned char *>(digest.data()));
    return digest;
}

bool releaseFileHashMatches(const InfoFile &info, const QByteArray &urlKey, const QString &path)
{
    const QByteArray expected = expectedSha256(info, urlKey);
    // A file without a valid hash entry never matches.
    if (expected.isEmpty())
        return false;
    const QByteArray actual = sha256OfFile(path);
    // The size check keeps an empty digest from passing, and sodium_memcmp takes the same time
    // wherever the bytes differ.
    return actual.size() == expected.size() &&
           sodium_memcmp(actual.constData(), expected.constData(), static_cast<size_t>(actual.size())) == 0;
}

} // namespace vadev
