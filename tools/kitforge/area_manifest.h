#pragma once

#include "signing_key.h"

#include <filesystem>
#include <optional>
#include <string>

namespace valmora::kitforge {

// The name of the signature file beside files.xml.
extern const char kSignatureFileName[];

// The text of files.xml.sig for `manifest`: its signature line, then the line of the signature
// file `previousSignatureFile` that signs `previousManifest` with the same key, when there is
// one. A launcher that fetched the old files.xml just before the publish and its signature
// just after it thus still finds a matching line. A previous line that does not verify is
// dropped: kitforge never vouches for bytes it did not sign.
std::string signatureFileText(const SigningKey& key, const std::string& manifest,
                              const std::string& previousManifest,
                              const std::string& previousSignatureFile);

// Whether `signatureFile` holds a valid signature of `manifest` by `key`.
bool signedWith(const SigningKey& key, const std::string& manifest,
                const std::string& signatureFile);

// Replaces files.xml (and files.xml.sig, when `signatureFile` is given) in `areaFolder`. Both
// are written in full and flushed under temporary names first; then the signature is renamed
// into place, then files.xml, so that a reader who finds the new files.xml also finds its
// signature. A reader who fetches files.xml first and the signature next meets, at worst, the
// old files.xml with the new signature file, whose second line signs the old one.
void replaceAreaManifest(const std::filesystem::path& areaFolder, const std::string& manifest,
                         const std::optional<std::string>& signatureFile);

}  // namespace valmora::kitforge
