#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <optional>

namespace valmora {

// The public half of an update area's Ed25519 signing key. Its text form, the "key line", is
// the base64 of the key's 32 raw bytes (44 characters); kitforge prints it, the launcher is
// built with it.
using ManifestPublicKey = std::array<unsigned char, 32>;

// Reads a key line. Whitespace around it (a line read from a file) is ignored; anything else
// that is not exactly the canonical base64 of 32 bytes is refused, with the reason in `problem`.
std::optional<ManifestPublicKey> parsePublicKeyLine(const QByteArray& line,
                                                    QString* problem = nullptr);
QByteArray publicKeyLine(const ManifestPublicKey& key);

// "files.xml.sig" holds one line per signature: the base64 of a 64-byte Ed25519 signature over
// the exact bytes of "files.xml". The first line signs the manifest published with it; kitforge
// may add a second that signs the manifest it replaced, so that a launcher which read the old
// "files.xml" just before a publish still finds a matching signature afterwards.
QByteArray signatureLine(const QByteArray& rawSignature);

struct SignatureCheck {
    bool valid = false;
    QString reason;  // why it is not valid, for the message box; empty when valid
};

// Whether one of the signatures in `signatureFile` is a valid signature of `manifest` by the key
// of `publicKeyLine`. A missing (empty) or malformed signature file, a malformed key and a
// signature by another key or of other bytes are all "not valid".
SignatureCheck verifyManifestSignature(const QByteArray& manifest, const QByteArray& signatureFile,
                                       const QByteArray& publicKeyLine);
SignatureCheck verifyManifestSignature(const QByteArray& manifest, const QByteArray& signatureFile,
                                       const ManifestPublicKey& key);

}  // namespace valmora
