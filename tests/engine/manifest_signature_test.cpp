/*
 * Unit tests for verifyManifestSignature and the public-key line helpers. The fixture makes a
 * fresh Ed25519 key, derives its base64 key line from the raw public bytes, and signs kManifest
 * into a signature file line. The tests then check four things: that the exact bytes are accepted,
 * that each altered or foreign pair is refused with a reason naming the problem, that a signature
 * file may carry several lines, and that key lines are parsed strictly.
 */
#include "manifest_signature.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

namespace valmora {
namespace {

using KeyPointer = std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)>;

// A null result from key generation is turned into an exception, so a fixture whose members call
// this fails to construct instead of signing with no key.
KeyPointer newSigningKey() {
    KeyPointer key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), &EVP_PKEY_free);
    if (!key) {
        throw std::runtime_error("Ed25519 key generation failed");
    }
    return key;
}

// Copies the key's 32 raw public bytes into raw, then formats them with publicKeyLine, the same
// form the launcher is given.
QByteArray keyLineOf(EVP_PKEY* key) {
    ManifestPublicKey raw{};
    std::size_t size = raw.size();
    EVP_PKEY_get_raw_public_key(key, raw.data(), &size);
    return publicKeyLine(raw);
}

// Ed25519 is signed in one shot, so the init step passes no digest and DigestSign takes the whole
// message. The result is the 64 raw bytes; signatureLine turns them into the text a signature file
// holds.
QByteArray rawSignature(EVP_PKEY* key, const QByteArray& message) {
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    QByteArray signature(64, '\0');
    std::size_t size = static_cast<std::size_t>(signature.size());
    if (EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key) != 1 ||
        EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &size,
                       reinterpret_cast<const unsigned char*>(message.constData()),
                       static_cast<std::size_t>(message.size())) != 1) {
        throw std::runtime_error("signing failed");
    }
    return signature;
}

// These exact bytes are signed, so any edit, even an added line end, must make verification fail.
const QByteArray kManifest =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<files>\n  <normal path=\"Main.exe\" "
    "hash=\"0123456789abcdef0123456789abcdef\" size=\"14\" timestamp=\"41d9a0b3c0000000\" />\n"
    "</files>\n";

class ManifestSignature : public ::testing::Test {
  protected:
    // Members are initialised in declaration order, so key_ exists before keyLine_ and
    // signatureFile_ are computed from it.
    KeyPointer key_ = newSigningKey();
    QByteArray keyLine_ = keyLineOf(key_.get());
    QByteArray signatureFile_ = signatureLine(rawSignature(key_.get(), kManifest));
};

TEST_F(ManifestSignature, AcceptsTheSignatureOfTheExactBytes) {
    const SignatureCheck check = verifyManifestSignature(kManifest, signatureFile_, keyLine_);
    EXPECT_TRUE(check.valid);
    EXPECT_TRUE(check.reason.isEmpty());
    // The key line as read from a file, with its line end.
    EXPECT_TRUE(verifyManifestSignature(kManifest, signatureFile_, keyLine_ + "\n").valid);
}

TEST_F(ManifestSignature, RefusesEveryAlteredOrForeignPair) {
    QByteArray oneByteChanged = kManifest;
    // This is the character after "0" in the first "0123", so '1' becomes '2' inside the hash.
    oneByteChanged[oneByteChanged.indexOf("0123") + 1] = '2';
    // The signature is decoded, bit 0 of byte 10 is flipped, and it is re-encoded with
    // signatureLine below, so it stays well formed but no longer matches.
    QByteArray tamperedSignature = QByteArray::fromBase64(signatureFile_.trimmed());
    tamperedSignature[10] = static_cast<char>(tamperedSignature[10] ^ 0x01);
    const KeyPointer otherKey = newSigningKey();
    const struct {
        const char* what;
        QByteArray manifest;
        QByteArray signatureFile;
        QByteArray keyLine;
        const char* reasonSays;
    } cases[] = {
        {"one byte of the manifest changed", oneByteChanged, signatureFile_, keyLine_,
         "altered or signed with another key"},
        {"a line end added to the manifest", kManifest + "\n", signatureFile_, keyLine_,
         "altered or signed with another key"},
        {"tampered signature", kManifest, signatureLine(tamperedSignature), keyLine_,
         "altered or signed with another key"},
        {"empty signature", kManifest, "", keyLine_, "missing"},
        {"blank signature", kManifest, " \n", keyLine_, "missing"},
        {"signature cut short", kManifest, signatureFile_.left(40), keyLine_, "malformed"},
        {"raw signature bytes", kManifest, rawSignature(key_.get(), kManifest), keyLine_,
         "malformed"},
        {"signed with another key", kManifest,
         signatureLine(rawSignature(otherKey.get(), kManifest)), keyLine_,
         "altered or signed with another key"},
        {"checked with another key", kManifest, signatureFile_, keyLineOf(otherKey.get()),
         "altered or signed with another key"},
        {"malformed key", kManifest, signatureFile_, keyLine_.left(43), "public key"},
    };
    // Every case must be invalid, and its reason must contain the expected phrase.
    for (const auto& c : cases) {
        const SignatureCheck check =
            verifyManifestSignature(c.manifest, c.signatureFile, c.keyLine);
        EXPECT_FALSE(check.valid) << c.what;
        EXPECT_TRUE(check.reason.contains(QLatin1String(c.reasonSays)))
            << c.what << ": " << check.reason.toStdString();
    }
}

TEST_F(ManifestSignature, AcceptsAFileThatAlsoSignsThePreviousManifest) {
    const QByteArray previous = "<files />\n";
    // The two lines each sign a different manifest, and a match with either line is enough.
    // "<files/>" matches neither, since it differs in a space and a line end.
    const QByteArray both = signatureFile_ + signatureLine(rawSignature(key_.get(), previous));
    EXPECT_TRUE(verifyManifestSignature(kManifest, both, keyLine_).valid);
    EXPECT_TRUE(verifyManifestSignature(previous, both, keyLine_).valid);
    EXPECT_FALSE(verifyManifestSignature("<files/>", both, keyLine_).valid);
    // One malformed line spoils the file.
    EXPECT_FALSE(verifyManifestSignature(kManifest, signatureFile_ + "junk\n", keyLine_).valid);
}

TEST(PublicKeyLine, RefusesAnythingButTheBase64OfThirtyTwoBytes) {
    const ManifestPublicKey key = [] {
        ManifestPublicKey bytes{};
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            bytes[i] = static_cast<unsigned char>(i * 7 + 1);
        }
        return bytes;
    }();
    const QByteArray line = publicKeyLine(key);
    // 32 bytes encode to 43 base64 characters plus one '=' pad.
    ASSERT_EQ(line.size(), 44);
    EXPECT_EQ(parsePublicKeyLine(line), key);
    // Surrounding spaces and a CRLF are accepted, but a space inside the line is not.
    EXPECT_EQ(parsePublicKeyLine("  " + line + "\r\n"), key);

    QByteArray noPadding = line;
    noPadding.chop(1);
    QByteArray nonCanonical = line;
    // B and C differ only in the two low bits of the last data character. Those bits lie beyond
    // the 256 key bits, since 43 characters carry 258.
    nonCanonical[42] = nonCanonical[42] == 'B' ? 'C' : 'B';  // low bits that base64 drops
    const QByteArray malformed[] = {
        "",
        line.left(43),
        noPadding,
        line + line,
        nonCanonical,
        "not base64 at all!!",
        QByteArray(line).replace(0, 1, "*"),
        QByteArray(33, 'A').toBase64(),
        QByteArray(31, 'A').toBase64(),
        line.left(20) + " " + line.mid(20),
    };
    // Each text must yield no key and set a non-empty problem.
    for (const QByteArray& text : malformed) {
        QString problem;
        EXPECT_FALSE(parsePublicKeyLine(text, &problem)) << text.toStdString();
        EXPECT_FALSE(problem.isEmpty());
    }
}

}  // namespace
}  // namespace valmora
