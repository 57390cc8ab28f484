// The upgrade information file: entries, the file list, dates, the signature and the release files' hashes.
#include "support/ReleaseSigner.h"

#include "upgrade/UpgradeInfo.h"
#include "upgrade/UpgradeInfoCheck.h"
#include "upgrade/UpgradeSignature.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QVersionNumber>

using namespace vadev;
using vadev::test::ReleaseSigner;
using vadev::test::ScopedUpdateKey;

// Registers both enums with Qt's meta-type system, which QTest::addColumn and QFETCH need before a
// row can carry a SignatureStatus or an InfoVerdict.
Q_DECLARE_METATYPE(vadev::SignatureStatus)
Q_DECLARE_METATYPE(vadev::InfoVerdict)

namespace {
// Serves as the running program's date, which newerVersion writes as "09/16/2010", and as "today"
// in signedLimits, where an expiry of that same day is the last day still accepted.
const QDate programDate(2010, 9, 16);

// Returns true only if the file opened and every byte went out, so a short write fails the QVERIFY
// that wraps each call.
bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// A file that cannot be opened gives an empty array, so an absent file and an empty one look the
// same; realMinisignSignatures checks for emptiness for this reason.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

// QTest runs each private slot as a test function, and a slot ending in _data supplies the rows
// for the slot of the same name without that suffix.
class TestUpgradeInfo : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readValue_data();
    void readValue();
    void fileList_data();
    void fileList();
    void hostileFileListIsBounded();
    void versionDate_data();
    void versionDate();
    void newerVersion_data();
    void newerVersion();
    void method();
    void signature_data();
    void signature();
    void publicKeyFromEnvironment();
    void rotatedKeys_data();
    void rotatedKeys();
    void signedLimits_data();
    void signedLimits();
    void realMinisignSignatures();
    void hashEntries();
    void makeReleaseScript();
};

// Each row gives the file's bytes, the key, whether the value is read as a {...} block, and the
// expected value; every row with no match expects an empty array.
void TestUpgradeInfo::readValue_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<bool>("block");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("empty file") << QByteArray() << QByteArray("date") << false << QByteArray();
    QTest::newRow("plain") << QByteArray("#date=09/17/2010\r\n#url=x") << QByteArray("date") << false
                           << QByteArray("09/17/2010");
    QTest::newRow("key in capitals") << QByteArray("; notes\n#DATE=09/17/2010\n") << QByteArray("date") << false
                                     << QByteArray("09/17/2010");
    // The key matches regardless of case, but the value keeps its own case; it ends at the tab, a
    // control character, so the two blanks before the tab stay in it.
    QTest::newRow("value keeps its case and blanks")
        << QByteArray("#Url=HTTP://X/A.EXE  \t") << QByteArray("url") << false << QByteArray("HTTP://X/A.EXE  ");
    // The search takes the first "#date=" anywhere in the file, even one inside another entry's
    // braces, and that value runs to the line feed, which is why the "}" stays in it.
    QTest::newRow("entry inside another value counts first")
        << QByteArray("#message={see #date=01/01/2011}\n#date=09/17/2010\n") << QByteArray("date") << false
        << QByteArray("01/01/2011}");
    // The first occurrence decides even when its value is empty; the later, filled-in entry is
    // never reached.
    QTest::newRow("nothing after =") << QByteArray("#date=\r\n#date=09/17/2010") << QByteArray("date") << false
                                     << QByteArray();
    // In block form the value is what lies between "{" and "}", line breaks included; with no "}"
    // it runs to the end of the file, and with no "{" it is empty.
    QTest::newRow("message") << QByteArray("#message={line one\r\nline two}\r\n") << QByteArray("message") << true
                             << QByteArray("line one\r\nline two");
    QTest::newRow("message without }") << QByteArray("#message={runs\nto the end") << QByteArray("message") << true
                                       << QByteArray("runs\nto the end");
    QTest::newRow("message without {") << QByteArray("#message=plain\n") << QByteArray("message") << true
                                       << QByteArray();
    // The explicit length of 17 keeps the leading NUL byte, which a plain literal would end on.
    // The value keeps 0x7f and 0x80 and stops at 0x01, the next control character.
    QTest::newRow("binary") << QByteArray("\x00\xff#URL=\xe4\xb8\xad\x7f\x80\x01rest", 17) << QByteArray("url") << false
                            << QByteArray("\xe4\xb8\xad\x7f\x80");
    // An empty key matches the first "#=", and its value "#==" runs to the end because neither "#"
    // nor "=" ends a value.
    QTest::newRow("only = signs") << QByteArray("#=#==") << QByteArray("") << false << QByteArray("#==");
}

void TestUpgradeInfo::readValue()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, key);
    QFETCH(bool, block);
    QFETCH(QByteArray, expected);
    QCOMPARE(ReadInfoValue(file, key, block), expected);
}

// Each row gives the file, the keys readReleaseFiles should pick in order, and the addresses it
// should report for them.
void TestUpgradeInfo::fileList_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QStringList>("urls");
    // A plain "url" takes the first place, so "url1" is then not read and the list goes on with
    // "url2".
    QTest::newRow("url, url1, url2 give two files")
        << QByteArray("#url=http://h/a\n#url1=http://h/b\n#url2=http://h/c\n") << QStringList{"url", "url2"}
        << QStringList{"http://h/a", "http://h/c"};
    // Numbering stops at the first gap: with no url4, url5 is never reached.
    QTest::newRow("url1 to url3") << QByteArray("#url1=a\n#url2=b\n#url3=c\n#url5=e\n")
                                  << QStringList{"url1", "url2", "url3"} << QStringList{"a", "b", "c"};
    // With both url and url0 present, url0 takes the second place, and the list continues with
    // url3; neither url1 nor url2 is read.
    QTest::newRow("url and url0 go on with url3") << QByteArray("#url0=z\n#url=a\n#url1=b\n#url2=c\n#url3=d\n")
                                                  << QStringList{"url", "url0", "url3"} << QStringList{"a", "z", "d"};
    // An empty "url" does not take the first place; url1 does instead, followed by url2.
    QTest::newRow("empty url is skipped")
        << QByteArray("#url=\n#url1=a\n#url2=b\n") << QStringList{"url1", "url2"} << QStringList{"a", "b"};
    // Neither "url10" nor "url01" counts as url1, so a file with only these keys gives an empty
    // list.
    QTest::newRow("url10 is not url1") << QByteArray("#url10=x\n#url01=y\n") << QStringList{} << QStringList{};
    QTest::newRow("keys in capitals, UTF-8 address")
        << QByteArray("#URL1=http://h/帮助.chm\n") << QStringList{"url1"} << QStringList{"http://h/帮助.chm"};
    QTest::newRow("none") << QByteArray("#date=09/17/2010\n") << QStringList{} << QStringList{};
}

void TestUpgradeInfo::fileList()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, keys);
    QFETCH(QStringList, urls);
    const QList<ReleaseFile> files = readReleaseFiles(InfoFile(file));
    QStringList gotKeys;
    for (const ReleaseFile &f : files)
        gotKeys << QString::fromLatin1(f.key);
    QCOMPARE(gotKeys, keys);
    QCOMPARE(releaseFileUrls(files), urls);
}

// Every value runs to the next control character, so a megabyte on one line of "#url1=#url2=..." would
// make each address the rest of the file: such an address is refused, and a list stops at 1000 files.
void TestUpgradeInfo::hostileFileListIsBounded()
{
    // Builds more than 2 MiB of "#urlN=x" entries with no line break, so url1's value is the
    // entire rest of the file.
    QByteArray file;
    for (int k = 1; file.size() < 2 * 1024 * 1024; ++k)
        file += "#url" + QByteArray::number(k) + "=x";
    const QList<ReleaseFile> files = readReleaseFiles(InfoFile(file));
    QVERIFY(files.isEmpty()); // the first address is already longer than any address can be
    QByteArray lines;
    // These 5000 entries are well formed and numbered without a gap, so only the limit on the
    // count can shorten the list.
    for (int k = 1; k <= 5000; ++k)
        lines += "#url" + QByteArray::number(k) + "=http://h/" + QByteArray::number(k) + "\n";
    // The list ends at exactly 1000 files even though 5000 are present.
    QCOMPARE(readReleaseFiles(InfoFile(lines)).size(), 1000);
}

// ParseVersionDate reads only MM/DD/YYYY and returns its fallback date for any text it refuses;
// rows that expect "today" are the refused ones.
void TestUpgradeInfo::versionDate_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QDate>("expected");
    // This must equal the fallback that versionDate passes, since the expected value of every
    // refused row is this date.
    const QDate today(2011, 3, 4);
    QTest::newRow("MM/DD/YYYY") << QByteArray("09/17/2010") << QDate(2010, 9, 17);
    QTest::newRow("one digit") << QByteArray("9/7/2010") << QDate(2010, 9, 7);
    // A blank before a number is accepted in each part, but the trailing blank in the next row
    // makes the whole date refused.
    QTest::newRow("leading blanks") << QByteArray(" 09/ 17/ 2010") << QDate(2010, 9, 17);
    QTest::newRow("trailing blank") << QByteArray("09/17/2010 ") << today;
    QTest::newRow("other form") << QByteArray("2010-09-17") << today;
    // Text with the right shape still fails if the day does not exist, as February 30 or month 13
    // show.
    QTest::newRow("no such day") << QByteArray("02/30/2010") << today;
    QTest::newRow("month 13") << QByteArray("13/01/2010") << today;
    QTest::newRow("one slash") << QByteArray("09/17") << today;
    QTest::newRow("three slashes") << QByteArray("09/17/2010/1") << today;
    QTest::newRow("letters") << QByteArray("a/b/c") << today;
    QTest::newRow("year 0") << QByteArray("01/01/0") << today;
    // A year too large for any integer is refused, giving the fallback date rather than a
    // wrapped-around year.
    QTest::newRow("huge number") << QByteArray("01/01/99999999999999999999") << today;
    QTest::newRow("empty") << QByteArray() << today;
}

void TestUpgradeInfo::versionDate()
{
    QFETCH(QByteArray, text);
    QFETCH(QDate, expected);
    QCOMPARE(ParseVersionDate(text, QDate(2011, 3, 4)), expected);
}

// Each row gives the info file, the date used for today, and whether the file counts as newer than
// a program dated 09/16/2010.
void TestUpgradeInfo::newerVersion_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<bool>("newer");
    const QDate later(2011, 1, 1);
    // Only a strictly later date counts as newer, so the program's own date does not.
    QTest::newRow("same date") << QByteArray("#date=09/16/2010\n") << later << false;
    QTest::newRow("next day") << QByteArray("#date=09/17/2010\n") << later << true;
    QTest::newRow("key in capitals") << QByteArray("#DATE=09/17/2010\n") << later << true;
    QTest::newRow("older") << QByteArray("#date=09/15/2010\n") << later << false;
    // An unreadable or missing date falls back to today, 2011-01-01 here, which is later than
    // 09/16/2010, so the file counts as newer.
    QTest::newRow("invalid date is today") << QByteArray("#date=2010-09-17\n") << later << true;
    QTest::newRow("no date is today") << QByteArray("#url=x\n") << later << true;
    // The trailing blank makes the date unreadable, so it falls back to today; today here is the
    // program's own date, 09/16/2010, which is not later, so the file is not newer.
    QTest::newRow("today is the program's date") << QByteArray("#date=09/17/2010 \n") << programDate << false;
}

void TestUpgradeInfo::newerVersion()
{
    QFETCH(QByteArray, file);
    QFETCH(QDate, today);
    QFETCH(bool, newer);
    // The rows check dates, with control left at the value RunningVersion starts with.
    RunningVersion running;
    running.versionDate = QStringLiteral("09/16/2010");
    running.today = today;
    QCOMPARE(IsNewerVersion(InfoFile(file), running), newer);

    // By number the file's version is compared against the program's, in that order.
    running.control = byNumber;
    running.versionNumber = QStringLiteral("3.3.1");
    // The callback must return a negative number, zero or a positive number, as
    // QVersionNumber::compare does; IsNewerVersion passes the file's version first.
    running.compareVersions = [](const QString &a, const QString &b) {
        return QVersionNumber::compare(QVersionNumber::fromString(a), QVersionNumber::fromString(b));
    };
    QVERIFY(IsNewerVersion(InfoFile("#version=3.3.2\n"), running));
    // Equal numbers are not newer even though the file's date is later than the program's, so the
    // date plays no part when comparing by number.
    QVERIFY(!IsNewerVersion(InfoFile("#version=3.3.1\n#date=09/17/2010"), running));
}

// The value's leading digit picks the method, and text after it is ignored; an empty value, an
// unknown number, or a leading blank falls back to self-upgrade.
void TestUpgradeInfo::method()
{
    QCOMPARE(upgradeMethodOf(""), umSelfUpgrade);
    QCOMPARE(upgradeMethodOf("0"), umSelfUpgrade);
    QCOMPARE(upgradeMethodOf("1 setup"), umUseExternalSetup);
    QCOMPARE(upgradeMethodOf("2"), umRedirectToURL);
    QCOMPARE(upgradeMethodOf("3"), umSelfUpgrade);
    QCOMPARE(upgradeMethodOf(" 2"), umSelfUpgrade);
}

// "change" names the tampering that signature() applies before verifying, and "prehashed" chooses
// between the pre-hashed "ED" and the legacy "Ed" signature forms.
void TestUpgradeInfo::signature_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("prehashed");
    QTest::addColumn<SignatureStatus>("expected");
    QTest::newRow("pre-hashed ED") << "" << true << SignatureStatus::Valid;
    QTest::newRow("plain Ed") << "" << false << SignatureStatus::Valid;
    QTest::newRow("file tampered") << "file" << true << SignatureStatus::BadSignature;
    QTest::newRow("file tampered, Ed") << "file" << false << SignatureStatus::BadSignature;
    QTest::newRow("signature tampered") << "signature" << true << SignatureStatus::BadSignature;
    QTest::newRow("trusted comment tampered") << "comment" << true << SignatureStatus::BadTrustedComment;
    // Relabelling a legacy signature as pre-hashed makes the verifier check it against the wrong
    // digest, which gives BadSignature rather than a format error.
    QTest::newRow("Ed signature relabelled ED") << "algorithm" << false << SignatureStatus::BadSignature;
    QTest::newRow("unknown algorithm") << "unknown" << true << SignatureStatus::UnknownAlgorithm;
    QTest::newRow("other key") << "key" << true << SignatureStatus::WrongKey;
    QTest::newRow("no public key") << "nokey" << true << SignatureStatus::NoPublicKey;
    QTest::newRow("not a public key") << "badkey" << true << SignatureStatus::BadPublicKey;
    QTest::newRow("missing lines") << "lines" << true << SignatureStatus::Malformed;
    QTest::newRow("bad base64") << "base64" << true << SignatureStatus::Malformed;
    QTest::newRow("empty signature") << "empty" << true << SignatureStatus::Malformed;
    QTest::newRow("untrusted comment may change") << "untrusted" << true << SignatureStatus::Valid;
    QTest::newRow("CRLF line ends") << "crlf" << true << SignatureStatus::Valid;
}

void TestUpgradeInfo::signature()
{
    QFETCH(QString, change);
    QFETCH(bool, prehashed);
    QFETCH(SignatureStatus, expected);
    // Being static, the signer and its key pair are made once and shared by every row.
    static const ReleaseSigner signer;
    QByteArray info = "#date=09/17/2010\r\n#url1=https://h/vadev\r\n";
    QByteArray minisig = signer.sign(info, prehashed);
    QByteArray key = signer.publicKeyLine();
    // Split at line feeds, the minisign lines are: 0 the untrusted comment, 1 the base64
    // signature, 2 the trusted comment, 3 the base64 global signature.
    QList<QByteArray> lines = minisig.split('\n');
    // Overwrites the two-byte algorithm tag at the start of the decoded signature and keeps the
    // key id and signature bytes that follow it.
    auto relabel = [&](const QByteArray &algorithm) {
        QByteArray raw = QByteArray::fromBase64(lines[1]);
        raw.replace(0, 2, algorithm);
        lines[1] = raw.toBase64();
    };
    if (change == QLatin1String("file")) {
        // Byte 7 of the info text is the "9" of "09", so the signed date becomes 08/17/2010 while
        // the signature stays the same.
        info[7] = '8';
    } else if (change == QLatin1String("signature")) {
        QByteArray raw = QByteArray::fromBase64(lines[1]);
        // Byte 20 lies past the 2-byte algorithm tag and the 8-byte key id, inside the signature
        // itself; flipping its lowest bit corrupts the signature without touching the key id.
        raw[20] = static_cast<char>(raw[20] ^ 1);
        lines[1] = raw.toBase64();
    } else if (change == QLatin1String("comment")) {
        // A blank added to the trusted comment leaves the file's signature valid but breaks the
        // global signature over that comment, which the status tells apart as BadTrustedComment.
        lines[2] += " ";
    } else if (change == QLatin1String("algorithm")) {
        relabel("ED");
    } else if (change == QLatin1String("unknown")) {
        relabel("Ex");
    } else if (change == QLatin1String("key")) {
        // A fresh signer has a different key pair, so the key id in the signature matches no key
        // and the result is WrongKey, not BadSignature.
        key = ReleaseSigner().publicKeyLine();
    } else if (change == QLatin1String("nokey")) {
        key.clear();
    } else if (change == QLatin1String("badkey")) {
        key = "RWQ not base64";
    } else if (change == QLatin1String("lines")) {
        // Keeping only the first two lines drops the trusted comment and the global signature.
        lines = lines.mid(0, 2);
    } else if (change == QLatin1String("base64")) {
        // The first two base64 characters of the global signature are replaced by "!", which
        // base64 does not use.
        lines[3] = "!!" + lines[3].mid(2);
    } else if (change == QLatin1String("empty")) {
        // After clear(), the join below gives an empty signature text.
        lines.clear();
    } else if (change == QLatin1String("untrusted")) {
        // No signature covers the untrusted comment, so any text there still verifies.
        lines[0] = "untrusted comment: anything at all";
    } else if (change == QLatin1String("crlf")) {
        // A carriage return before each line feed, with the key given in .pub form under its own
        // comment line, must verify the same as plain line feeds.
        for (QByteArray &line : lines)
            line += '\r';
        key = "untrusted comment: minisign public key\r\n" + key + "\r\n";
    }
    minisig = lines.join('\n');
    QCOMPARE(verifyMinisign(info, minisig, key), expected);
}

void TestUpgradeInfo::publicKeyFromEnvironment()
{
    const ReleaseSigner publisher;
    const QByteArray info = "#date=09/17/2010\n";
    const QByteArray minisig = publisher.sign(info);
    {
        // Each block installs one key through ScopedUpdateKey, and verifyInfoFileSignature then
        // reads that key instead of receiving one; the braces keep the two keys apart.
        ScopedUpdateKey key(publisher.publicKeyLine());
        QCOMPARE(verifyInfoFileSignature(info, minisig), SignatureStatus::Valid);
        // One appended blank changes the signed bytes, giving BadSignature under the right key.
        QCOMPARE(verifyInfoFileSignature(info + " ", minisig), SignatureStatus::BadSignature);
    }
    {
        ScopedUpdateKey key(ReleaseSigner().publicKeyLine());
        // A key from another signer gives WrongKey even though the file and its signature are
        // unchanged.
        QCOMPARE(verifyInfoFileSignature(info, minisig), SignatureStatus::WrongKey);
    }
}

// A publisher rotating its key signs with the next one while programs carry both; any other key is refused.
void TestUpgradeInfo::rotatedKeys_data()
{
    QTest::addColumn<QString>("keys"); // "current", "next", "other", "bad" joined by the separator they show
    QTest::addColumn<SignatureStatus>("expected");
    // Blanks, semicolons, commas and line breaks all separate keys, and the key order does not
    // matter.
    QTest::newRow("both, blank") << "current next" << SignatureStatus::Valid;
    QTest::newRow("both, semicolon as a CMake list") << "current;next" << SignatureStatus::Valid;
    QTest::newRow("next first, comma") << "next,current" << SignatureStatus::Valid;
    QTest::newRow("a .pub file then the next key") << "pub:current\nnext" << SignatureStatus::Valid;
    // The file is signed with "next", so a list lacking it, or holding only unrelated keys, gives
    // WrongKey.
    QTest::newRow("only the current key") << "current" << SignatureStatus::WrongKey;
    QTest::newRow("two other keys") << "current other" << SignatureStatus::WrongKey;
    // A broken key in the list is reported as BadPublicKey, even though the list also holds a
    // well-formed key.
    QTest::newRow("a broken second key") << "current bad" << SignatureStatus::BadPublicKey;
    // A list made only of separators counts as no key at all.
    QTest::newRow("none") << " ; " << SignatureStatus::NoPublicKey;
}

void TestUpgradeInfo::rotatedKeys()
{
    QFETCH(QString, keys);
    QFETCH(SignatureStatus, expected);
    // Static, so the three key pairs are made once for all rows; only "next" signs.
    static const ReleaseSigner current, next, other;
    const QByteArray info = "#date=09/17/2010\n";
    const QByteArray minisig = next.sign(info);
    QByteArray text = keys.toUtf8();
    // Replaces each placeholder word with a real key line, and "pub:" with the comment line a .pub
    // file opens with.
    text.replace("\\n", "\n")
        .replace("pub:", "untrusted comment: minisign public key 1\n")
        .replace("current", current.publicKeyLine())
        .replace("next", next.publicKeyLine())
        .replace("other", other.publicKeyLine())
        .replace("bad", "RWQnotbase64");
    // The key list must give the same status whether passed to verifyWithAnyKey directly or
    // installed as the update key for verifyInfoFileSignature.
    QCOMPARE(verifyWithAnyKey(info, minisig, text), expected);
    ScopedUpdateKey key(text);
    QCOMPARE(verifyInfoFileSignature(info, minisig), expected);
}

// What the signed file must say besides being signed: still current, this product and platform, a size for
// every release file, web addresses only. Files of older publishers go only where the build allows them.
void TestUpgradeInfo::signedLimits_data()
{
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<bool>("olderAllowed");
    QTest::addColumn<InfoVerdict>("expected");
    // The expiry equals programDate, the day these checks treat as today, so it is the last valid
    // day.
    const QByteArray current = "#expires=09/16/2010\n#product=vadev\n#platform=linux-x86_64\n";
    // A single release file whose size entry "size-url1" is named after its key.
    const QByteArray file = "#url1=https://h/vadev\n#size-url1=11\n";
    QTest::newRow("complete, last valid day") << current + file << false << InfoVerdict::Usable;
    QTest::newRow("product and platform in capitals")
        << "#expires=10/01/2010\n#product=VADEV\n#platform=Linux-X86_64\n" + file << false << InfoVerdict::Usable;
    // A day past expiry gives Expired even where older publishers are allowed, so that setting
    // does not excuse an expired header.
    QTest::newRow("expired yesterday") << "#expires=09/15/2010\n#product=vadev\n#platform=linux-x86_64\n" + file << true
                                       << InfoVerdict::Expired;
    // The month without a leading zero makes the expiry unreadable, which gives Incomplete, even
    // though ParseVersionDate accepts one-digit fields.
    QTest::newRow("expiry unreadable") << "#expires=9/16/2010\n#product=vadev\n#platform=linux-x86_64\n" + file << true
                                       << InfoVerdict::Incomplete;
    QTest::newRow("another product") << "#expires=09/16/2010\n#product=otherapp\n#platform=linux-x86_64\n" + file
                                     << true << InfoVerdict::OtherProduct;
    QTest::newRow("another platform") << "#expires=09/16/2010\n#product=vadev\n#platform=windows-amd64\n" + file << true
                                      << InfoVerdict::OtherPlatform;
    QTest::newRow("a file without size") << current + "#url1=https://h/vadev\n" << false << InfoVerdict::Incomplete;
    QTest::newRow("a size that is no number") << current + "#url1=https://h/vadev\n#size-url1=11k\n"
                                              << true << InfoVerdict::Incomplete;
    // 2147483648 is 2^31, so a size must stay below 2 GiB.
    QTest::newRow("a size past 2 GiB") << current + "#url1=https://h/vadev\n#size-url1=2147483648\n"
                                       << true << InfoVerdict::Incomplete;
    // With method 2 the file redirects to a web page, so its address needs no size.
    QTest::newRow("a web page needs no size") << current + "#method=2\n#url1=https://h/new\n"
                                              << false << InfoVerdict::Usable;
    QTest::newRow("a local file") << current + "#url1=file:///etc/passwd\n#size-url1=11\n"
                                  << true << InfoVerdict::UnsafeAddress;
    // The check covers every release file: the first is fine, and the second's ftp address alone
    // makes the verdict UnsafeAddress.
    QTest::newRow("another protocol, second file") << current + file + "#url2=ftp://h/x\n#size-url2=1\n"
                                                   << true << InfoVerdict::UnsafeAddress;
    QTest::newRow("no scheme") << current + "#url1=h/vadev\n#size-url1=1\n" << true << InfoVerdict::UnsafeAddress;
    QTest::newRow("older publisher where allowed") << file.left(22) << true << InfoVerdict::Usable;
    QTest::newRow("older publisher in a release build") << file << false << InfoVerdict::Incomplete;
}

void TestUpgradeInfo::signedLimits()
{
    QFETCH(QByteArray, lines);
    QFETCH(bool, olderAllowed);
    QFETCH(InfoVerdict, expected);
    const InfoFile info(lines);
    // Fields in order: expected product, expected platform, the date treated as today, and whether
    // files of older publishers are accepted.
    InfoExpectations expectations{QStringLiteral("vadev"), QStringLiteral("linux-x86_64"), programDate, olderAllowed};
    QCOMPARE(checkInfoFile(info, readReleaseFiles(info), expectations), expected);
}

// Files signed by minisign itself: pre-hashed (its default) and legacy.
void TestUpgradeInfo::realMinisignSignatures()
{
    // VADEV_TEST_DATA comes from the build; the fuzzer's seed corpus supplies a public key and two
    // info files with minisign signatures.
    const QDir seeds(QDir::cleanPath(QStringLiteral(VADEV_TEST_DATA "/../fuzz/info/corpus")));
    const QByteArray key = readFile(seeds.filePath(QStringLiteral("publisher.pub")));
    for (const QString &name : {QStringLiteral("release.inf"), QStringLiteral("odd.inf")}) {
        const QByteArray info = readFile(seeds.filePath(name));
        const QByteArray minisig = readFile(seeds.filePath(name + QStringLiteral(".minisig")));
        // readFile gives an empty array for a missing file, so this check stops a missing seed
        // from passing unnoticed.
        QVERIFY(!info.isEmpty() && !minisig.isEmpty());
        QCOMPARE(verifyMinisign(info, minisig, key), SignatureStatus::Valid);
        // A single added line feed must break both the pre-hashed and the legacy signature.
        QCOMPARE(verifyMinisign(info + "\n", minisig, key), SignatureStatus::BadSignature);
    }
    // The two seeds cover both algorithm tags: "ED" for pre-hashed and "Ed" for legacy.
    QCOMPARE(parseMinisignSignature(readFile(seeds.filePath(QStringLiteral("release.inf.minisig"))))->algorithm,
             QByteArray("ED"));
    QCOMPARE(parseMinisignSignature(readFile(seeds.filePath(QStringLiteral("odd.inf.minisig"))))->algorithm,
             QByteArray("Ed"));
}

void TestUpgradeInfo::hashEntries()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("vadev"));
    QVERIFY(writeFile(path, "new program"));
    // The digest is the raw 32 bytes of SHA-256, not hex text.
    const QByteArray digest = sha256OfFile(path);
    QCOMPARE(digest.size(), 32);
    // The entry name and the hex digits are both accepted in capitals; url2's value is one digit
    // short and url3's ends in a blank.
    const InfoFile info("#url1=https://h/vadev\n#SHA256-URL1=" + digest.toHex().toUpper() +
                        "\n#sha256-url2=" + digest.toHex().left(63) + "\n#sha256-url3=" + digest.toHex() + " \n");
    QCOMPARE(expectedSha256(info, "url1"), digest);
    QVERIFY(expectedSha256(info, "url2").isEmpty()); // 63 digits
    QVERIFY(expectedSha256(info, "url3").isEmpty()); // a trailing blank
    // The hash must match the file on disk for url1; url2 has no usable expected hash, so it does
    // not match.
    QVERIFY(releaseFileHashMatches(info, "url1", path));
    QVERIFY(!releaseFileHashMatches(info, "url2", path));
    // A missing file never matches.
    QVERIFY(!releaseFileHashMatches(info, "url1", folder.filePath(QStringLiteral("missing"))));
    // One added letter changes the digest, so the hash entry written for the old content no longer
    // matches.
    QVERIFY(writeFile(path, "new programme"));
    QVERIFY(!releaseFileHashMatches(info, "url1", path));
}

// The publisher's tool, signed by the real minisign and read back by the program's reader.
void TestUpgradeInfo::makeReleaseScript()
{
    // The test runs only where a minisign executable is on the PATH.
    const QString minisign = QStandardPaths::findExecutable(QStringLiteral("minisign"));
    if (minisign.isEmpty())
        QSKIP("minisign is not installed");
    const QString script = QDir::cleanPath(QStringLiteral(VADEV_TEST_DATA "/../../tools/make-release"));
    QTemporaryDir work;
    const QDir dir(work.path());
    QVERIFY(dir.mkdir(QStringLiteral("release")));
    // The release folder holds one plain name and one non-ASCII name containing a blank, which the
    // tool must put into addresses.
    QVERIFY(writeFile(dir.filePath(QStringLiteral("release/vadev")), "program bytes"));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("release/帮助 文件.chm")), "help bytes"));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("message.txt")), "修正了打印。\n第二行"));

    QProcess process;
    process.setWorkingDirectory(work.path());
    // Generates a key pair without a password (-W), overwriting any earlier one (-f), into key.pub
    // and key.sec in the work folder.
    process.start(minisign, {QStringLiteral("-G"), QStringLiteral("-W"), QStringLiteral("-f"), QStringLiteral("-p"),
                             QStringLiteral("key.pub"), QStringLiteral("-s"), QStringLiteral("key.sec")});
    // Each external process gets 30 seconds; a timeout fails the test.
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 0);
    // make-release takes the date, the message file, the key files, the release folder and the
    // base address, and writes vadev.inf and its .minisig into the folder.
    process.start(QStringLiteral("bash"),
                  {script, QStringLiteral("-d"), QStringLiteral("09/17/2010"), QStringLiteral("-t"),
                   QStringLiteral("message.txt"), QStringLiteral("-s"), QStringLiteral("key.sec"), QStringLiteral("-p"),
                   QStringLiteral("key.pub"), QStringLiteral("release"), QStringLiteral("https://update.example/r")});
    QVERIFY(process.waitForFinished(30000));
    // On failure, the tool's standard error becomes the failure message.
    QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());

    const QByteArray text = readFile(dir.filePath(QStringLiteral("release/vadev.inf")));
    const QByteArray minisig = readFile(dir.filePath(QStringLiteral("release/vadev.inf.minisig")));
    QCOMPARE(verifyMinisign(text, minisig, readFile(dir.filePath(QStringLiteral("key.pub")))), SignatureStatus::Valid);
    const InfoFile info(text);
    QCOMPARE(info.value("date"), QByteArray("09/17/2010"));
    QCOMPARE(upgradeMethodOf(info.value("method")), umSelfUpgrade);
    // infoText decodes the message block read in block form, so the non-ASCII text must come back
    // unchanged.
    QCOMPARE(infoText(info.value("message", true)), QStringLiteral("修正了打印。\n第二行"));
    const QList<ReleaseFile> files = readReleaseFiles(info);
    // Addresses join the base address and the file name, percent-encoded as UTF-8 with the blank
    // as %20; the plain name comes first.
    QCOMPARE(releaseFileUrls(files),
             QStringList({QStringLiteral("https://update.example/r/vadev"),
                          QStringLiteral("https://update.example/r/%E5%B8%AE%E5%8A%A9%20%E6%96%87%E4%BB%B6.chm")}));
    QVERIFY(releaseFileHashMatches(info, files[0].key, dir.filePath(QStringLiteral("release/vadev"))));
    QVERIFY(releaseFileHashMatches(info, files[1].key, dir.filePath(QStringLiteral("release/帮助 文件.chm"))));
    // Signed with it: valid for thirty days, for this build's product and platform, and every size.
    QCOMPARE(parseInfoDate(info.value("expires")), QDate::currentDate().addDays(30));
    // 13 and 10 are the byte lengths of "program bytes" and "help bytes".
    QCOMPARE(releaseFileSize(info, files[0].key), qint64(13));
    QCOMPARE(releaseFileSize(info, files[1].key), qint64(10));
    // Today is set to the expiry day itself, which is still usable; one day later, the same file
    // becomes Expired.
    InfoExpectations strict = buildInfoExpectations(QDate::currentDate().addDays(30));
    strict.olderPublishersAllowed = false;
    QCOMPARE(checkInfoFile(info, files, strict), InfoVerdict::Usable);
    strict.today = strict.today.addDays(1);
    QCOMPARE(checkInfoFile(info, files, strict), InfoVerdict::Expired);

    // The folder never goes back: the same date again, or an earlier one, is refused and changes nothing.
    for (const QString &date : {QStringLiteral("09/17/2010"), QStringLiteral("09/16/2010")}) {
        // Reruns with the date unchanged, and then with an earlier one; each must exit with an
        // error.
        process.start(QStringLiteral("bash"),
                      {script, QStringLiteral("-d"), date, QStringLiteral("-s"), QStringLiteral("key.sec"),
                       QStringLiteral("release"), QStringLiteral("https://update.example/r")});
        QVERIFY(process.waitForFinished(30000));
        QVERIFY(process.exitCode() != 0);
        QVERIFY2(process.readAllStandardError().contains("not later than 09/17/2010"), qPrintable(date));
        // The info file must still hold exactly the first run's bytes.
        QCOMPARE(readFile(dir.filePath(QStringLiteral("release/vadev.inf"))), text);
    }
    // A later date with a seven-day expiry and another product name; the check below finds both in
    // the file it writes.
    process.start(QStringLiteral("bash"),
                  {script, QStringLiteral("-d"), QStringLiteral("09/18/2010"), QStringLiteral("-e"),
                   QStringLiteral("7"), QStringLiteral("-P"), QStringLiteral("otherapp"), QStringLiteral("-s"),
                   QStringLiteral("key.sec"), QStringLiteral("release"), QStringLiteral("https://update.example/r")});
    QVERIFY(process.waitForFinished(30000));
    QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
    const InfoFile later(readFile(dir.filePath(QStringLiteral("release/vadev.inf"))));
    QCOMPARE(later.value("date"), QByteArray("09/18/2010"));
    QCOMPARE(parseInfoDate(later.value("expires")), QDate::currentDate().addDays(7));
    QCOMPARE(later.value("product"), QByteArray("otherapp"));
    QCOMPARE(readReleaseFiles(later).size(), 2); // the record of the date is no release file

    // A message that could cut the file short is refused, and nothing is written.
    QVERIFY(writeFile(dir.filePath(QStringLiteral("message.txt")), "a } b"));
    // Removing the file first means its absence afterwards shows that this run wrote nothing.
    QFile::remove(dir.filePath(QStringLiteral("release/vadev.inf")));
    process.start(QStringLiteral("bash"),
                  {script, QStringLiteral("-n"), QStringLiteral("-t"), QStringLiteral("message.txt"),
                   QStringLiteral("release"), QStringLiteral("https://update.example/r")});
    QVERIFY(process.waitForFinished(30000));
    QVERIFY(process.exitCode() != 0);
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("release/vadev.inf"))));
}

// Generates main(), which runs every test slot of TestUpgradeInfo.
QTEST_MAIN(TestUpgradeInfo)
#include "test_upgrade_info.moc"
