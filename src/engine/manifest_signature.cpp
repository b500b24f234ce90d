/*
 * Checks that the manifest's exact bytes carry an Ed25519 signature by the update area's key,
 * using OpenSSL. The key line and every signature line must be canonical base64 of the right
 * length before any verification runs. Verification then tries each signature in file order and
 * accepts the first that matches. The other functions format keys and signatures in the same line
 * forms.
 */
#include "manifest_signature.h"

#include <QList>

#include <openssl/evp.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace valmora {
namespace {

constexpr int kSignatureSize = 64;
// A signature file holds the current signature and at most one of the previous manifest; a few
// more lines are tolerated, a long list is not a signature file.
constexpr int kMostSignatureLines = 4;

// The bytes of the canonical base64 text `text`, or nothing when it is not exactly that.
std::optional<QByteArray> decodeBase64Exactly(const QByteArray& text) {
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    // Encoding the decoded bytes again and comparing refuses any text that decodes but is not the
    // exact canonical encoding of its bytes.
    if (!decoded || decoded.decoded.toBase64() != text) {
        return std::nullopt;
    }
    return decoded.decoded;
}

bool verifiesWith(const ManifestPublicKey& key, const QByteArray& manifest,
                  const QByteArray& signature) {
    // The deleters free the key and the context on every return path.
    std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> publicKey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()),
        &EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!publicKey || !context ||
        EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, publicKey.get()) != 1) {
        return false;
    }
    return EVP_DigestVerify(context.get(),
                            reinterpret_cast<const unsigned char*>(signature.constData()),
                            static_cast<std::size_t>(signature.size()),
                            reinterpret_cast<const unsigned char*>(manifest.constData()),
                            static_cast<std::size_t>(manifest.size())) == 1;
}

SignatureCheck notValid(const char* reason) {
    return SignatureCheck{false, QString::fromUtf8(reason)};
}

}  // namespace

std::optional<ManifestPublicKey> parsePublicKeyLine(const QByteArray& line, QString* problem) {
    const std::optional<QByteArray> raw = decodeBase64Exactly(line.trimmed());
    // The key must be exactly 32 bytes, which is 44 base64 characters.
    if (!raw || raw->size() != static_cast<qsizetype>(sizeof(ManifestPublicKey))) {
        if (problem != nullptr) {
            *problem =
                QStringLiteral("the public key is not the base64 text of a 32-byte Ed25519 key");
        }
        return std::nullopt;
    }
    ManifestPublicKey key{};
    std::copy(raw->begin(), raw->end(), key.begin());
    return key;
}

QByteArray publicKeyLine(const ManifestPublicKey& key) {
    return QByteArray(reinterpret_cast<const char*>(key.data()), static_cast<qsizetype>(key.size()))
        .toBase64();
}

QByteArray signatureLine(const QByteArray& rawSignature) {
    // The trailing line feed lets lines be appended one after another to form a signature file.
    return rawSignature.toBase64() + '\n';
}

SignatureCheck verifyManifestSignature(const QByteArray& manifest, const QByteArray& signatureFile,
                                       const QByteArray& keyLine) {
    QString problem;
    const std::optional<ManifestPublicKey> key = parsePublicKeyLine(keyLine, &problem);
    if (!key) {
        return SignatureCheck{false, problem};
    }
    return verifyManifestSignature(manifest, signatureFile, *key);
}

SignatureCheck verifyManifestSignature(const QByteArray& manifest, const QByteArray& signatureFile,
                                       const ManifestPublicKey& key) {
    // Trimming drops the final line feed that signatureLine adds, which would otherwise leave an
    // empty last line that fails decoding.
    const QByteArray text = signatureFile.trimmed();
    if (text.isEmpty()) {
        return notValid("files.xml.sig is missing or empty");
    }
    const QList<QByteArray> lines = text.split('\n');
    if (lines.size() > kMostSignatureLines) {
        return notValid("files.xml.sig is malformed");
    }
    std::vector<QByteArray> signatures;
    for (const QByteArray& line : lines) {
        const std::optional<QByteArray> signature = decodeBase64Exactly(line.trimmed());
        // One bad line refuses the whole file, even when another line would verify.
        if (!signature || signature->size() != kSignatureSize) {
            return notValid("files.xml.sig is malformed");
        }
        signatures.push_back(*signature);
    }
    // The first line is tried first; a match on any line is enough.
    for (const QByteArray& signature : signatures) {
        if (verifiesWith(key, manifest, signature)) {
            return SignatureCheck{true, {}};
        }
    }
    return notValid("files.xml was altered or signed with another key");
}

}  // namespace valmora
