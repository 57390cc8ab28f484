/*
 * Hashes and checks passwords in libsodium's crypto_pwhash string format. The password is
 * lower-cased before both operations, so they agree whatever case is typed. Each call first makes
 * sure libsodium was initialised once, and throws if that failed.
 */
#include "users/PasswordHash.h"

#include "platform/Error.h"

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
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, folded.constData(), static_cast<unsigned long long>(folded.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw Error(QStringLiteral("out of memory while hashing a password"));
    return QString::fromLatin1(out);
}

bool verifyPassword(const QString &password, const QString &stored)
{
    initialiseSodium();
    const QByteArray folded = password.toLower().toUtf8();
    const QByteArray hash = stored.toLatin1();
    // A stored value that is empty, or too long to fit the library's buffer with its terminator,
    // counts as a failed check instead of being passed on.
    if (hash.isEmpty() || hash.size() >= crypto_pwhash_STRBYTES)
        return false;
    return crypto_pwhash_str_verify(hash.constData(), folded.constData(),
                                    static_cast<unsigned long long>(folded.size())) == 0;
}

} // namespace vadev
