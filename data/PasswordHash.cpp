/*
 * Hashes passwords with libsodium's Argon2id at its interactive cost and checks stored hashes
 * against that cost. Hashing and verifying both fold the password to lower case first. Every
 * reader of a stored string first runs isOwnPasswordHash, which rejects unexpected shapes and
 * higher costs before libsodium does any hashing work.
 */
#include "data/PasswordHash.h"

#include "platform/Error.h"

#include <QRegularExpression>

#include <sodium.h>

namespace vadev {

namespace {
void initialiseSodium()
{
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw Error(QStringLiteral("libsodium cannot be initialised"));
}
} // namespace

QString hashPassword(const QString &password)
{
    initialiseSodium();
    const QByteArray folded = password.toLower().toUtf8();
    // Sized for libsodium's longest hash string, including its terminating zero.
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, folded.constData(), static_cast<unsigned long long>(folded.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw Error(QStringLiteral("out of memory while hashing a password"));
    return QString::fromLatin1(out);
}

bool isOwnPasswordHash(const QString &stored)
{
    initialiseSodium();
    // "$argon2id$v=19$m=<KiB>,t=<passes>,p=1$<salt>$<hash>", the parameters in decimal without leading zeros.
    static const QRegularExpression format(
        QStringLiteral("^\\$argon2id\\$v=19\\$m=([1-9][0-9]{0,9}),t=([1-9][0-9]{0,9}),p=1\\$[A-Za-z0-9+/]{16,}\\$"
                       "[A-Za-z0-9+/]{16,}$"));
    // A string that could not fit hashPassword's buffer is no hash of ours.
    if (stored.size() >= crypto_pwhash_STRBYTES)
        return false;
    const QRegularExpressionMatch match = format.match(stored);
    if (!match.hasMatch())
        return false;
    const qulonglong memoryKiB = match.captured(1).toULongLong();
    const qulonglong passes = match.captured(2).toULongLong();
    // The m parameter is in KiB while the limit is in bytes, hence the division.
    if (memoryKiB > crypto_pwhash_MEMLIMIT_INTERACTIVE / 1024 || passes > crypto_pwhash_OPSLIMIT_INTERACTIVE)
        return false;
    // libsodium's own reading of the string: -1 when it could not verify with it at all.
    const QByteArray hash = stored.toLatin1();
    return crypto_pwhash_str_needs_rehash(hash.constData(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != -1;
}

bool isWeakerPasswordHash(const QString &stored)
{
    if (!isOwnPasswordHash(stored))
        return false;
    const QByteArray hash = stored.toLatin1();
    // needs_rehash answers 1 when the parameters differ from ours; isOwnPasswordHash has already
    // capped them at ours, so a difference means a cheaper hash.
    return crypto_pwhash_str_needs_rehash(hash.constData(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                          crypto_pwhash_MEMLIMIT_INTERACTIVE) == 1;
}

bool verifyPassword(const QString &password, const QString &stored)
{
    if (!isOwnPasswordHash(stored))
        return false;
    // Folded exactly as hashPassword folds, so letter case never decides a match.
    const QByteArray folded = password.toLower().toUtf8();
    const QByteArray hash = stored.toLatin1();
    return crypto_pwhash_str_verify(hash.constData(), folded.constData(),
                                    static_cast<unsigned long long>(folded.size())) == 0;
}

} // namespace vadev
