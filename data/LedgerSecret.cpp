/*
 * Turns a ledger's 16 random bytes into a recovery code and back, and derives its file key and its
 * name from them. The code is the bytes followed by a 4-byte keyed BLAKE2b check, spelled at five
 * bits per letter. Reading a code accepts the bytes only when that check recomputes. Each derived
 * value uses its own purpose string as the hash key.
 */
#include "data/LedgerSecret.h"

#include "platform/Error.h"

#include <sodium.h>

namespace vadev {

namespace {
// Crockford's base 32: no I, L, O or U, so a code read aloud or copied by hand survives.
constexpr char alphabet[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
constexpr int checkBytes = 4;
// 20 bytes are 160 bits, exactly 32 five-bit letters, so no letter carries padding.
constexpr int codeBytes = LedgerSecret::secretBytes + checkBytes; // 160 bits: 32 letters

void initialiseSodium()
{
    // sodium_init returns 1 when it has already run, so only a negative result is a failure; the
    // static keeps that failure, so every later call throws too.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw Error(QStringLiteral("libsodium cannot be initialised"));
}

// A keyed BLAKE2b of the secret for one purpose, so the key, the check and the fingerprint say nothing of
// each other.
QByteArray derive(const QByteArray &secret, const char *purpose, int length)
{
    initialiseSodium();
    QByteArray out(length, '\0');
    const QByteArray context(purpose);
    crypto_generichash(reinterpret_cast<unsigned char *>(out.data()), static_cast<size_t>(length),
                       reinterpret_cast<const unsigned char *>(context.constData()),
                       static_cast<unsigned long long>(context.size()),
                       reinterpret_cast<const unsigned char *>(secret.constData()), static_cast<size_t>(secret.size()));
    return out;
}

QByteArray checkOf(const QByteArray &secret)
{
    return derive(secret, "vadev recovery code check", checkBytes);
}

int letterValue(QChar c)
{
    // A character outside Latin-1 becomes 0, which matches no letter, so it yields -1.
    const char upper = static_cast<char>(c.toUpper().toLatin1());
    if (upper == 'O')
        return 0;
    if (upper == 'I' || upper == 'L')
        return 1;
    for (int i = 0; i < 32; ++i)
        if (alphabet[i] == upper)
            return i;
    return -1;
}
} // namespace

LedgerSecret LedgerSecret::generate()
{
    initialiseSodium();
    QByteArray bytes(secretBytes, '\0');
    randombytes_buf(bytes.data(), static_cast<size_t>(bytes.size()));
    return LedgerSecret(bytes);
}

std::optional<LedgerSecret> LedgerSecret::fromRecoveryCode(const QString &text)
{
    QByteArray bits;
    quint32 buffer = 0;
    int held = 0;
    int letters = 0;
    for (const QChar c : text) {
        if (c.isSpace() || c == QLatin1Char('-'))
            continue;
        const int value = letterValue(c);
        // The 33rd letter is refused at once, before it can make the code too long.
        if (value < 0 || ++letters > codeBytes * 8 / 5)
            return std::nullopt;
        buffer = (buffer << 5) | static_cast<quint32>(value);
        held += 5;
        // Each letter adds 5 bits and a byte leaves once 8 are held, so at most 4 bits remain;
        // bits shifted out of the top of the buffer were already emitted.
        if (held >= 8) {
            held -= 8;
            bits.append(static_cast<char>((buffer >> held) & 0xff));
        }
    }
    // Fewer than 32 letters give fewer than 20 bytes and are refused here.
    if (bits.size() != codeBytes)
        return std::nullopt;
    const QByteArray secret = bits.left(secretBytes);
    if (checkOf(secret) != bits.mid(secretBytes))
        return std::nullopt;
    return LedgerSecret(secret);
}

QString LedgerSecret::recoveryCode() const
{
    const QByteArray bytes = m_bytes + checkOf(m_bytes);
    QString code;
    quint32 buffer = 0;
    int held = 0;
    for (const char byte : bytes) {
        buffer = (buffer << 8) | static_cast<quint8>(byte);
        held += 8;
        while (held >= 5) {
            held -= 5;
            // A dash goes before every fifth character, so each group holds four letters: 32
            // letters give eight groups and seven dashes.
            if (!code.isEmpty() && (code.size() + 1) % 5 == 0)
                code += QLatin1Char('-');
            code += QLatin1Char(alphabet[(buffer >> held) & 31]);
        }
    }
    return code;
}

QByteArray LedgerSecret::databaseKey() const
{
    return "x'" + derive(m_bytes, "vadev ledger file key", 32).toHex() + "'";
}

QString LedgerSecret::fingerprint() const
{
    return QString::fromLatin1(derive(m_bytes, "vadev ledger key name", 8).toHex());
}

} // namespace vadev
