#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

#include <functional>

namespace vadev {

// Which entry of the information file is compared with the running program.
enum TupSelfUpgraderVersionControl { byDate, byNumber };

// How a release is installed, from the information file's "method" entry.
enum TupUpgradeMethod { umSelfUpgrade = 0, umUseExternalSetup = 1, umRedirectToURL = 2 };

// The information file is read as one text of single-byte characters, exactly as fetched: entries
// "#key=value" anywhere, keys without regard to the case of A to Z, the first occurrence counting even
// inside another value. A key that is missing gives an empty value; nothing here ever fails.
QByteArray ReadInfoValue(const QByteArray &info, const QByteArray &key, bool block);

// A fetched information file with its lowered copy made once, for reading several entries.
class InfoFile {
public:
    explicit InfoFile(QByteArray text);
    const QByteArray &text() const { return m_text; }
    const QByteArray &lowered() const { return m_lowered; }
    QByteArray value(const QByteArray &key, bool block = false) const;

private:
    QByteArray m_text;
    QByteArray m_lowered; // only A to Z lowered
};

// One release file: its address and the key that named it ("url", "url0", "url2", ...).
struct ReleaseFile {
    QByteArray key;
    QString url;
    bool operator==(const ReleaseFile &) const = default;
};
// The file list: "url", then "url0", then, with k addresses taken, "url" k+1, k+2, ... up to the first
// empty one.
QList<ReleaseFile> readReleaseFiles(const InfoFile &info);
QStringList releaseFileUrls(const QList<ReleaseFile> &files);

// "MM/DD/YYYY" as a date; anything else, or a date that does not exist, is today.
QDate ParseVersionDate(const QByteArray &text, const QDate &today);

TupUpgradeMethod upgradeMethodOf(const QByteArray &methodValue);

// A value of the file as text: UTF-8 when it is valid UTF-8, otherwise GB18030 (the code page a
// Chinese system writes), otherwise Latin-1.
QString infoText(const QByteArray &value);

// What the running program is, for IsNewerVersion.
struct RunningVersion {
    TupSelfUpgraderVersionControl control = byDate;
    QString versionDate;   // MM/DD/YYYY
    QString versionNumber; // dotted
    QDate today;
    // A against B: 1, 0 or -1 (the upgrade utilities' CompareVersions); needed only for byNumber.
    std::function<int(const QString &, const QString &)> compareVersions;
};
// byDate: newer only when the program's date is strictly earlier than the file's "date".
// byNumber: newer when compareVersions("version", versionNumber) > 0.
bool IsNewerVersion(const InfoFile &info, const RunningVersion &running);

// The release file's SHA-256 from the signed file ("#sha256-<url key>=" and 64 hex digits) as
// 32 bytes; empty when the entry is missing or not 64 hex digits.
QByteArray expectedSha256(const InfoFile &info, const QByteArray &urlKey);
// SHA-256 of a file on disk, 32 bytes; empty when it cannot be read.
QByteArray sha256OfFile(const QString &path);
// True only when the entry is present and the file's hash equals it.
bool releaseFileHashMatches(const InfoFile &info, const QByteArray &urlKey, const QString &path);

} // namespace vadev
