/*
 * Makes a throwaway Ed25519 key pair with libsodium and writes signature files for update tests.
 * ScopedUpdateKey publishes the public key line through VADEV_UPDATE_PUBKEY for one scope. The
 * public key line and the signature's second line each hold a two-byte algorithm tag, the
 * eight-byte random key id, then the key or the signature, all base64-encoded. A third line
 * carries the trusted comment, and a fourth a global signature over both.
 */
#include "support/ReleaseSigner.h"

#include <sodium.h>

#include <stdexcept>

namespace vadev::test {

namespace {
unsigned char *bytes(QByteArray &data)
{
    return reinterpret_cast<unsigned char *>(data.data());
}
const unsigned char *bytes(const QByteArray &data)
{
    return reinterpret_cast<const unsigned char *>(data.constData());
}
QByteArray ed25519(const QByteArray &message, const QByteArray &secretKey)
{
    QByteArray signature(crypto_sign_BYTES, Qt::Uninitialized);
    crypto_sign_detached(bytes(signature), nullptr, bytes(message), static_cast<unsigned long long>(message.size()),
                         bytes(secretKey));
    return signature;
}
} // namespace

ReleaseSigner::ReleaseSigner()
    : m_keyId(8, Qt::Uninitialized), m_publicKey(crypto_sign_PUBLICKEYBYTES, Qt::Uninitialized),
      m_secretKey(crypto_sign_SECRETKEYBYTES, Qt::Uninitialized)
{
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium cannot start");
    // Each signer draws a fresh random id, so lines from two signers carry different ids.
    randombytes_buf(bytes(m_keyId), static_cast<size_t>(m_keyId.size()));
    crypto_sign_keypair(bytes(m_publicKey), bytes(m_secretKey));
}

QByteArray ReleaseSigner::publicKeyLine() const
{
    return (QByteArrayLiteral("Ed") + m_keyId + m_publicKey).toBase64();
}

QByteArray ReleaseSigner::sign(const QByteArray &message, bool prehashed, const QByteArray &trustedComment) const
{
    QByteArray signedData = message;
    if (prehashed) {
        // Prehashed signing covers the 64-byte BLAKE2b hash of the message instead of the message
        // itself, and is tagged ED rather than Ed.
        signedData = QByteArray(crypto_generichash_BYTES_MAX, Qt::Uninitialized);
        crypto_generichash(bytes(signedData), crypto_generichash_BYTES_MAX, bytes(message),
                           static_cast<unsigned long long>(message.size()), nullptr, 0);
    }
    const QByteArray signature = ed25519(signedData, m_secretKey);
    // Covers the file signature followed by the trusted comment, so changing either one breaks it.
    const QByteArray global = ed25519(signature + trustedComment, m_secretKey);
    return "untrusted comment: signature from a test key\n" +
           ((prehashed ? QByteArrayLiteral("ED") : QByteArrayLiteral("Ed")) + m_keyId + signature).toBase64() +
           "\ntrusted comment: " + trustedComment + "\n" + global.toBase64() + "\n";
}

ScopedUpdateKey::ScopedUpdateKey(const QByteArray &publicKeyLine)
    : m_previous(qgetenv("VADEV_UPDATE_PUBKEY")), m_hadPrevious(qEnvironmentVariableIsSet("VADEV_UPDATE_PUBKEY"))
{
    qputenv("VADEV_UPDATE_PUBKEY", publicKeyLine);
}

ScopedUpdateKey::~ScopedUpdateKey()
{
    // Tells an unset variable apart from one set to empty, and restores each exactly.
    if (m_hadPrevious)
        qputenv("VADEV_UPDATE_PUBKEY", m_previous);
    else
        qunsetenv("VADEV_UPDATE_PUBKEY");
}

} // namespace vadev::test
