#pragma once

#include <QByteArray>
#include <QList>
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

// The publisher's keys as built into the program: one base64 key line, or two (the current key and the next
// one) separated by blanks, commas or semicolons. Only a build for tests also takes them from
// VADEV_UPDATE_PUBKEY in the environment.
QByteArray updatePublicKeyText();
// The address of the information file as built into the program; a build for tests also takes it from
// VADEV_UPDATE_URL.
QString updateInfoFileUrl();

// The key lines of a text of one or more keys, in order (a .pub file's comment lines left out).
QList<QByteArray> publicKeyLines(const QByteArray &keysText);

// An information file is accepted only with a valid signature by one of the publisher's keys; otherwise the
// status of the key it names, or WrongKey.
SignatureStatus verifyInfoFileSignature(const QByteArray &info, const QByteArray &signatureFile);
SignatureStatus verifyWithAnyKey(const QByteArray &message, const QByteArray &signatureFile,
                                 const QByteArray &keysText);

} // namespace vadev
