#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace vadev::test {

// A publisher's key pair made at run time, signing as minisign does, so tests never need a secret key
// from the repository.
class ReleaseSigner {
public:
    ReleaseSigner();
    // The base64 line of the public key, as VADEV_UPDATE_PUBKEY takes it.
    QByteArray publicKeyLine() const;
    // A .minisig file for the message: pre-hashed ("ED", as minisign writes by default) or not ("Ed").
    QByteArray sign(const QByteArray &message, bool prehashed = true,
                    const QByteArray &trustedComment = QByteArrayLiteral("timestamp:1284595200\tfile:vadev.inf")) const;

private:
    QByteArray m_keyId;
    QByteArray m_publicKey;
    QByteArray m_secretKey;
};

// Sets VADEV_UPDATE_PUBKEY for the scope and puts the previous value back.
class ScopedUpdateKey {
public:
    explicit ScopedUpdateKey(const QByteArray &publicKeyLine);
    ~ScopedUpdateKey();
    ScopedUpdateKey(const ScopedUpdateKey &) = delete;
    ScopedUpdateKey &operator=(const ScopedUpdateKey &) = delete;

private:
    QByteArray m_previous;
    bool m_hadPrevious;
};

} // namespace vadev::test
