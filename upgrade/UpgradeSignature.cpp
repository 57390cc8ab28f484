/*
 * Checks the upgrade information file against minisign signatures with libsodium. The public key
 * and the four-line signature file are parsed strictly from Base64. verifyMinisign then checks the
 * Ed25519 signature over the file, or over its BLAKE2b hash for the "ED" form, and a second
 * signature over the trusted comment. verifyWithAnyKey tries each key found in a key list and
 * reports the most telling failure. verifyInfoFileSignature feeds it the built-in key text, which
 * builds with build::forTests may replace from the environment, as they may the information file's
 * address.
 */
#include "upgrade/UpgradeSignature.h"

#include "BuildConfig.h"

#include <QList>

#include <sodium.h>

#include <cstdlib>

namespace vadev {

namespace {

constexpr qsizetype keyIdBytes = 8;
const QByteArray untrustedPrefix = QByteArrayLiteral("untrusted comment: ");
const QByteArray trustedPrefix = QByteArrayLiteral("trusted comment: ");

std::optional<QByteArray> strictBase64(const QByteArray &text, qsizetype expectedSize)
{
    const auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != expectedSize)
        return std::nullopt;
    return decoded.decoded;
}

QByteArray withoutLineEnd(QByteArray line)
{
    // Strips CR as well as LF, so files with Windows line ends parse the same.
    while (line.endsWith('\r') || line.endsWith('\n'))
        line.chop(1);
    return line;
}

const unsigned char *bytes(const QByteArray &data)
{
    return reinterpret_cast<const unsigned char *>(data.constData());
}

bool ed25519Verifies(const QByteArray &signature, const QByteArray &message, const QByteArray &key)
{
    return crypto_sign_verify_detached(bytes(signature), bytes(message),
                                       static_cast<unsigned long long>(message.size()), bytes(key)) == 0;
}

} // namespace

std::optional<MinisignPublicKey> parseMinisignPublicKey(const QByteArray &text)
{
    for (const QByteArray &raw : text.split('\n')) {
        const QByteArray line = withoutLineEnd(raw).trimmed();
        if (line.isEmpty() || line.startsWith("untrusted comment:"))
            continue;
        // The first line that is neither blank nor an untrusted comment decides. It must decode to
        // "Ed", an 8-byte key id and the 32-byte key, and a bad line is not skipped in favour of a
        // later one.
        const auto decoded = strictBase64(line, 2 + keyIdBytes + crypto_sign_PUBLICKEYBYTES);
        if (!decoded || !decoded->startsWith("Ed"))
            return std::nullopt;
        return MinisignPublicKey{decoded->mid(2, keyIdBytes), decoded->mid(2 + keyIdBytes)};
    }
    return std::nullopt;
}

std::optional<MinisignSignature> parseMinisignSignature(const QByteArray &text)
{
    QList<QByteArray> lines = text.split('\n');
    // A file ending in a newline splits into five parts, the last one empty, which the blank-line
    // rule below accepts.
    if (lines.size() < 4)
        return std::nullopt;
    for (QByteArray &line : lines)
        line = withoutLineEnd(line);
    // Nothing but blank lines may follow the four.
    for (qsizetype i = 4; i < lines.size(); ++i) {
        if (!lines[i].trimmed().isEmpty())
            return std::nullopt;
    }
    if (!lines[0].startsWith(untrustedPrefix) || !lines[2].startsWith(trustedPrefix))
        return std::nullopt;
    // Line two holds the algorithm, key id and 64-byte signature; line four holds the 64-byte
    // global signature alone.
    const auto signature = strictBase64(lines[1], 2 + keyIdBytes + crypto_sign_BYTES);
    const auto global = strictBase64(lines[3], crypto_sign_BYTES);
    if (!signature || !global)
        return std::nullopt;
    MinisignSignature result;
    result.untrustedComment = lines[0].mid(untrustedPrefix.size());
    // The algorithm is kept as read; verifyMinisign decides which values it accepts.
    result.algorithm = signature->left(2);
    result.keyId = signature->mid(2, keyIdBytes);
    result.signature = signature->mid(2 + keyIdBytes);
    result.trustedComment = lines[2].mid(trustedPrefix.size());
    result.globalSignature = *global;
    return result;
}

QString signatureStatusText(SignatureStatus status)
{
    // English only, unlike the upgrade notices. A value outside the listed cases gives an empty
    // string.
    switch (status) {
    case SignatureStatus::Valid:
        return QStringLiteral("valid signature");
    case SignatureStatus::NoPublicKey:
        return QStringLiteral("no public key for upgrades");
    case SignatureStatus::BadPublicKey:
        return QStringLiteral("the upgrade public key is not a minisign public key");
    case SignatureStatus::Malformed:
        return QStringLiteral("not a minisign signature");
    case SignatureStatus::UnknownAlgorithm:
        return QStringLiteral("unknown signature algorithm");
    case SignatureStatus::WrongKey:
        return QStringLiteral("signed with another key");
    case SignatureStatus::BadSignature:
        return QStringLiteral("signature does not match the file");
    case SignatureStatus::BadTrustedComment:
        return QStringLiteral("trusted comment was changed");
    }
    return {};
}

SignatureStatus verifyMinisign(const QByteArray &message, const QByteArray &signatureFile,
                               const QByteArray &publicKeyText)
{
    if (sodium_init() < 0)
        return SignatureStatus::BadSignature;
    if (publicKeyText.trimmed().isEmpty())
        return SignatureStatus::NoPublicKey;
    // The key is parsed before the signature, so a bad key reports BadPublicKey even when the
    // signature file is malformed too.
    const auto key = parseMinisignPublicKey(publicKeyText);
    if (!key)
        return SignatureStatus::BadPublicKey;
    const auto signature = parseMinisignSignature(signatureFile);
    if (!signature)
        return SignatureStatus::Malformed;
    if (signature->algorithm != "Ed" && signature->algorithm != "ED")
        return SignatureStatus::UnknownAlgorithm;
    // Parsing makes both ids exactly 8 bytes, so this constant-time comparison stays within both.
    if (sodium_memcmp(signature->keyId.constData(), key->keyId.constData(), keyIdBytes) != 0)
        return SignatureStatus::WrongKey;

    QByteArray signedData = message;
    // The "ED" form signs the unkeyed 64-byte BLAKE2b hash of the message instead of the message
    // itself.
    if (signature->algorithm == "ED") {
        signedData = QByteArray(crypto_generichash_BYTES_MAX, Qt::Uninitialized);
        crypto_generichash(reinterpret_cast<unsigned char *>(signedData.data()), crypto_generichash_BYTES_MAX,
                           bytes(message), static_cast<unsigned long long>(message.size()), nullptr, 0);
    }
    if (!ed25519Verifies(signature->signature, signedData, key->key))
        return SignatureStatus::BadSignature;
    // The global signature covers the 64 signature bytes followed by the trusted comment. Editing
    // the comment line therefore fails here even when the file signature holds.
    if (!ed25519Verifies(signature->globalSignature, signature->signature + signature->trustedComment, key->key))
        return SignatureStatus::BadTrustedComment;
    return SignatureStatus::Valid;
}

QByteArray updatePublicKeyText()
{
    // The environment overrides the key only when build::forTests is set, and an empty variable is
    // ignored.
    if constexpr (build::forTests) {
        if (const char *fromEnvironment = std::getenv("VADEV_UPDATE_PUBKEY"); fromEnvironment && *fromEnvironment)
            return QByteArray(fromEnvironment);
    }
    return QByteArray(build::updatePublicKey);
}

QString updateInfoFileUrl()
{
    if constexpr (build::forTests) {
        if (const char *fromEnvironment = std::getenv("VADEV_UPDATE_URL"); fromEnvironment && *fromEnvironment)
            return QString::fromUtf8(fromEnvironment);
    }
    return QString::fromUtf8(build::updateUrl);
}

QList<QByteArray> publicKeyLines(const QByteArray &keysText)
{
    QList<QByteArray> keys;
    // Comment lines are skipped. Keys on one line may be separated by commas, semicolons, tabs or
    // spaces, so "k1, k2;k3" yields three keys.
    for (const QByteArray &raw : keysText.split('\n')) {
        const QByteArray line = withoutLineEnd(raw).trimmed();
        if (line.startsWith("untrusted comment:"))
            continue;
        QByteArray separated = line;
        separated.replace(',', ' ').replace(';', ' ').replace('\t', ' ');
        for (const QByteArray &key : separated.split(' ')) {
            if (!key.isEmpty())
                keys.append(key);
        }
    }
    return keys;
}

SignatureStatus verifyWithAnyKey(const QByteArray &message, const QByteArray &signatureFile, const QByteArray &keysText)
{
    const QList<QByteArray> keys = publicKeyLines(keysText);
    if (keys.isEmpty())
        return SignatureStatus::NoPublicKey;
    // The key the signature names decides; a signature by neither key is by another one.
    SignatureStatus status = SignatureStatus::WrongKey;
    for (const QByteArray &key : keys) {
        const SignatureStatus byThisKey = verifyMinisign(message, signatureFile, key);
        if (byThisKey == SignatureStatus::Valid)
            return byThisKey;
        // Keeps the first failure other than WrongKey. With keys A and B, where A gives WrongKey
        // and B gives BadSignature, the result is BadSignature; if every key gives WrongKey,
        // WrongKey stays.
        if (byThisKey != SignatureStatus::WrongKey && status == SignatureStatus::WrongKey)
            status = byThisKey;
    }
    return status;
}

SignatureStatus verifyInfoFileSignature(const QByteArray &info, const QByteArray &signatureFile)
{
    return verifyWithAnyKey(info, signatureFile, updatePublicKeyText());
}

} // namespace vadev
