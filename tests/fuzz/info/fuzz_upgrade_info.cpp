// The information-file parser and the signature reader on arbitrary bytes. Built as a libFuzzer target
// with clang; otherwise a program that replays the seed files given on its command line, each also cut
// short and with single bytes changed.
#include "upgrade/UpgradeInfo.h"
#include "upgrade/UpgradeSignature.h"

#include <QByteArray>
#include <QDate>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// The seed release.inf and the key that signed it (the secret half was thrown away).
const QByteArray signedInfo = "#date=09/17/2010\r\n#method=0\r\n#url1=https://update.zenlo.example/r/vadev\r\n"
                              "#sha256-url1=5891b5b522d5df086d0ff0b110fbd9d21bb4fc7163af34d08286a2e846f6be03\r\n"
                              "#url2=https://update.zenlo.example/r/help.chm\r\n"
                              "#sha256-url2=41ae84877dd3ce346a7d97fc7f493c8e9dcacfa67ce6974ace56baecee9a8411\r\n"
                              "#message={Faster queries}\r\n";
// The public key that verifies signature over signedInfo; it is used as given and never altered.
const QByteArray publicKey = "RWR3hMssK/OEEMfKoqyjD8nCojZR42KvBiz2T7+IzoWhVukGBup4fxH/";
// A minisign signature file: an untrusted comment, the signature line, a trusted comment and the
// global signature, each ended by a line break.
const QByteArray signature =
    "untrusted comment: signature from minisign secret key\n"
    "RUR3hMssK/OEELcGIdH9sg1oX469bWm/9AM3tbbiSJGWJPatMDTRoM5QPfLtqxptj1Z1ym6zT88K47gCgXacxh7T4tZwZm"
    "ZYigA=\ntrusted comment: fuzz seed\n"
    "21DmLs0BHl+RmrSzURpQuIPiE5arBaclvs0jm+NLGF4DorlPfVPShDiY/PNgpFqLf+U7z5WVtApZ8KQhMrSDCQ==\n";

// abort makes libFuzzer, and the replay build, report the input as a crash.
void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Feeds one input to every reader: as an information file, as a key, as a signature and as a
// signed file.
void exercise(const QByteArray &input)
{
    using namespace vadev;
    const InfoFile info(input);
    // Whatever the input, no single-line value may carry a line break.
    for (const char *key : {"date", "version", "method", "url", "url0", "url1", "sha256-url1"})
        check(!info.value(key).contains('\n'));
    // The message, asked for with the flag set, must never come out holding a closing brace.
    const QByteArray message = info.value("message", true);
    check(!message.contains('}'));
    Q_UNUSED(infoText(message));

    const QList<ReleaseFile> files = readReleaseFiles(info);
    // The number of release files stays at or below 1000 whatever the input's size; each has a
    // url, and its hash is empty or 32 bytes.
    check(files.size() <= 1000);
    for (const ReleaseFile &file : files) {
        check(!file.url.isEmpty());
        const QByteArray hash = expectedSha256(info, file.key);
        check(hash.isEmpty() || hash.size() == 32);
    }
    // A fixed today keeps runs repeatable; any date value, even a missing one, must parse to a
    // valid date.
    const QDate today(2011, 1, 1);
    check(ParseVersionDate(info.value("date"), today).isValid());
    RunningVersion running;
    // The running version is dated one day before the seed's date, so the seed reads as newer.
    running.versionDate = QStringLiteral("09/16/2010");
    running.today = today;
    Q_UNUSED(IsNewerVersion(info, running));
    Q_UNUSED(upgradeMethodOf(info.value("method")));

    // As a signature, a key, or a signed file: only the real pair may verify.
    Q_UNUSED(parseMinisignPublicKey(input));
    Q_UNUSED(parseMinisignSignature(input));
    // An input that verifies as a signature of signedInfo must carry the real signature's global
    // signature.
    const SignatureStatus asSignature = verifyMinisign(signedInfo, input, publicKey);
    check(asSignature != SignatureStatus::Valid ||
          parseMinisignSignature(input)->globalSignature == parseMinisignSignature(signature)->globalSignature);
    // The input verifies under the real signature exactly when it equals signedInfo byte for byte.
    check((verifyMinisign(input, signature, publicKey) == SignatureStatus::Valid) == (input == signedInfo));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    exercise(QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));
    return 0;
}

#ifdef VADEV_FUZZ_REPLAY
#include <QDirIterator>
#include <QFile>

#include <cstdio>

// Each argument is a folder whose files are all seeds, or a seed file itself when iterating it
// finds nothing.
int main(int argc, char *argv[])
{
    int runs = 0;
    for (int i = 1; i < argc; ++i) {
        QStringList paths;
        QDirIterator it(QString::fromLocal8Bit(argv[i]), QDir::Files);
        while (it.hasNext())
            paths << it.next();
        if (paths.isEmpty())
            paths << QString::fromLocal8Bit(argv[i]);
        for (const QString &path : paths) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
                return 1;
            }
            const QByteArray seed = file.readAll();
            exercise(seed);
            // Every prefix from empty to one byte short is exercised; runs counts these and the
            // changed copies, not the whole seed.
            for (qsizetype cut = 0; cut < seed.size(); ++cut, ++runs)
                exercise(seed.left(cut));
            for (qsizetype at = 0; at < seed.size(); ++at, ++runs) {
                QByteArray changed = seed;
                // Flips one bit per byte, bit at % 8: byte 9 has bit 1 (value 2) flipped.
                changed[at] = static_cast<char>(changed[at] ^ (1 << (at % 8)));
                exercise(changed);
            }
        }
    }
    std::printf("%d inputs\n", runs);
    // Exits with 1 when nothing was replayed, so an empty seed set fails the run.
    return runs > 0 ? 0 : 1;
}
#endif
