#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace vadev {

// A minisign public key: "Ed", an 8-byte key id and the Ed25519 key, as the base64 line of a .pub file.
struct MinisignPublicKey {
    QByteArray keyId; // 8 bytes
    QByteArray key;   // 32 bytes
};
// Accepts the base64 line alone or a whole .pub file (its "untrusted comment:" line is skipped).
std::optional<MinisignPublicKey> parseMinisignPublicKey(const QByteArray &text);

// A .minisig file: untrusted comment, "Ed" (signature of the file) or "ED" (of its BLAKE2b-512 hash)
// with key id and signature, the trusted comment and the global signature over signature + comment.
struct MinisignSignature {
    QByteArray untrustedComment;
    QByteArray algorithm; // "Ed" or "ED"
    QByteArray keyId;     // 8 bytes
    QByteArray signature; // 64 bytes
    QByteArray trustedComment;
    QByteArray globalSignature; // 64 bytes
};
std::optional<MinisignSignature> parseMinisignSignature(const QByteArray &text);

enum class SignatureStatus {
    Valid,
    NoPublicKey,       // the program was built without one and none is set
    BadPublicKey,      // the key text is not a minisign public key
    Malformed,         // the signature file is not a minisign signature
    UnknownAlgorithm,  // neither "Ed" nor "ED"
    WrongKey,          // signed with another key
    BadSignature,      // the file was changed or the signature does not belong to it
    BadTrustedComment, // the trusted comment was changed
};
QString signatureStatusText(SignatureStatus status);

SignatureStatus verifyMinisign(const QByteArray &message, const QByteArray &signatureFile,
                               const QByteArray &publicKeyText);

// The publisher's key: VADEV_UPDATE_PUBKEY from the environment, else the one built into the program.
QByteArray updatePublicKeyText();

// An information file is accepted only with a valid signature by the publisher's key.
SignatureStatus verifyInfoFileSignature(const QByteArray &info, const QByteArray &signatureFile);

} // namespace vadev
