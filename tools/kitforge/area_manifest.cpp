/*
 * Builds the signature file for an area's files.xml and puts both files in place.
 * signatureFileText signs the new manifest and carries over at most one earlier line, and only if
 * signedWith confirms it against the previous manifest using the key's public key line.
 * replaceAreaManifest stages both files durably through the atomic-file helpers, renames the
 * signature before files.xml, then syncs the folder.
 */
#include "area_manifest.h"

#include "atomic_file.h"
#include "manifest_signature.h"

#include <sstream>

namespace valmora::kitforge {
namespace {

const char kManifestName[] = "files.xml";

QByteArray bytesOf(const std::string& text) {
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

void writeText(const std::string& text, std::FILE* out) {
    if (std::fwrite(text.data(), 1, text.size(), out) != text.size()) {
        throw std::runtime_error("cannot write the area's manifest");
    }
}

}  // namespace

const char kSignatureFileName[] = "files.xml.sig";

bool signedWith(const SigningKey& key, const std::string& manifest,
                const std::string& signatureFile) {
    return verifyManifestSignature(bytesOf(manifest), bytesOf(signatureFile),
                                   bytesOf(key.publicKeyLine()))
        .valid;
}

std::string signatureFileText(const SigningKey& key, const std::string& manifest,
                              const std::string& previousManifest,
                              const std::string& previousSignatureFile) {
    const std::string current = signatureLine(bytesOf(key.sign(manifest))).toStdString();
    std::istringstream previousLines(previousSignatureFile);
    // getline strips the newline, so it is put back to compare with, and concatenate like, the
    // current line; the loop stops at the first match, so the result has at most two lines.
    for (std::string line; std::getline(previousLines, line);) {
        const std::string previous = line + "\n";
        if (previous != current && !previousManifest.empty() &&
            signedWith(key, previousManifest, previous)) {
            return current + previous;
        }
    }
    return current;
}

void replaceAreaManifest(const std::filesystem::path& areaFolder, const std::string& manifest,
                         const std::optional<std::string>& signatureFile) {
    const std::filesystem::path manifestTarget = areaFolder / kManifestName;
    const std::filesystem::path signatureTarget = areaFolder / kSignatureFileName;
    // The inner lambda holds `text` by reference; that is sound because manifest and
    // *signatureFile outlive both writeTemporarySibling calls.
    const auto write = [](const std::string& text) {
        return [&text](std::FILE* out) { writeText(text, out); };
    };
    const std::filesystem::path stagedManifest =
        writeTemporarySibling(manifestTarget, write(manifest), true);
    if (signatureFile) {
        try {
            replaceWith(writeTemporarySibling(signatureTarget, write(*signatureFile), true),
                        signatureTarget);
        } catch (...) {
            std::error_code ignored;
            std::filesystem::remove(stagedManifest, ignored);
            throw;
        }
    }
    replaceWith(stagedManifest, manifestTarget);
    // Makes the two renames durable, not just the file contents.
    syncFolder(areaFolder);
}

}  // namespace valmora::kitforge
