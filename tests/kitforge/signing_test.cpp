/*
 * Tests publishing with a signing key, using the fixture's client files and area folder. SetUp
 * creates a key file and two client files. Each test publishes with or without the key, then
 * checks the area's files.xml against files.xml.sig, using the public key line that
 * generateKeyFile returned. The cases cover the key file's permissions, keeping a signature for
 * the manifest just replaced, dropping signatures that do not verify, a warning when a different
 * key signs, refusals that leave the area untouched, and keygen refusing existing paths and
 * symlinks.
 */
#include "kitforge_fixture.h"
#include "manifest_signature.h"
#include "publish_checks.h"
#include "publisher.h"
#include "signing_key.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace valmora::test {
namespace {

namespace fs = std::filesystem;
using kitforge::publish;

// Copies the string's bytes with an explicit size, so embedded zero bytes survive; the
// verification calls take QByteArray.
QByteArray bytes(const std::string& text) {
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

class KitforgeSigning : public KitforgeFixture {
  protected:
    // The keys folder must exist before generateKeyFile writes into it. publicKey_ keeps the
    // returned public key line, and every later verification uses it.
    void SetUp() override {
        fs::create_directories(root_ / "keys");
        publicKey_ = kitforge::generateKeyFile(keyFile());
        writeClientFile("system/l2.exe", "client v1");
        writeClientFile("Data/items.dat", "items");
    }

    fs::path keyFile() const { return root_ / "keys/area.pem"; }

    // Same options as the fixture's unsigned publish, differing only in signingKey, so tests can
    // mix signed and unsigned runs on one area.
    kitforge::PublishOptions signedOptions() const {
        kitforge::PublishOptions signedPublish = options();
        signedPublish.signingKey = keyFile();
        return signedPublish;
    }

    // True only when the area's files.xml.sig verifies exactly the given manifest text under
    // publicKey_; a manifest with one extra trailing space must fail.
    bool areaSignatureValid(const std::string& manifest) const {
        return verifyManifestSignature(bytes(manifest), bytes(readFile(area() / "files.xml.sig")),
                                       bytes(publicKey_))
            .valid;
    }

    std::string publicKey_;
};

TEST_F(KitforgeSigning, KeyFileIsTheOwnersOnlyAndItsPublicLineChecksTheSignedArea) {
    // Masking with perms::all keeps only the permission bits, so the key file must be exactly
    // owner read plus owner write (mode 0600).
    EXPECT_EQ(fs::status(keyFile()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_TRUE(parsePublicKeyLine(bytes(publicKey_)));

    publish(signedOptions());
    const std::string manifest = readFile(area() / "files.xml");
    EXPECT_TRUE(areaSignatureValid(manifest));
    EXPECT_FALSE(areaSignatureValid(manifest + " "));
    // The first line break sits at offset 88, so the signature file is a single line followed by
    // its newline.
    EXPECT_EQ(readFile(area() / "files.xml.sig").find('\n'), 88u);  // one line
}

TEST_F(KitforgeSigning, RepublishKeepsAMatchingSignatureForTheManifestItReplaces) {
    // After a republish, files.xml.sig must verify both the current and the replaced manifest.
    // After a third publish the oldest one stops verifying.
    publish(signedOptions());
    const std::string first = readFile(area() / "files.xml");
    writeClientFile("system/l2.exe", "client v2");
    publish(signedOptions());
    const std::string second = readFile(area() / "files.xml");
    ASSERT_NE(first, second);
    EXPECT_TRUE(areaSignatureValid(second));
    EXPECT_TRUE(areaSignatureValid(first));  // a launcher that read files.xml just before

    writeClientFile("system/l2.exe", "client v3");
    publish(signedOptions());
    EXPECT_TRUE(areaSignatureValid(readFile(area() / "files.xml")));
    EXPECT_TRUE(areaSignatureValid(second));
    EXPECT_FALSE(areaSignatureValid(first));  // never more than the one before
}

TEST_F(KitforgeSigning, PreviousSignaturesThatDoNotVerifyAreNotCarriedOn) {
    publish(options());  // an unsigned area
    // An empty files.xml.sig and a hand-edited files.xml give an area whose old signature cannot
    // verify; the signed publish must sign only its new manifest and not vouch for the edited
    // text.
    writeFile(area() / "files.xml.sig", "");
    writeFile(area() / "files.xml", readFile(area() / "files.xml") + "<!-- edited -->");
    const std::string edited = readFile(area() / "files.xml");
    publish(signedOptions());
    EXPECT_TRUE(areaSignatureValid(readFile(area() / "files.xml")));
    EXPECT_FALSE(areaSignatureValid(edited));
}

TEST_F(KitforgeSigning, WarnsWhenAnotherKeyTakesOverTheArea) {
    EXPECT_TRUE(publish(signedOptions()).warnings.empty());
    // publicKey_ still holds the first key's line, so the final false result shows the area is now
    // signed by the new key; the publish must return exactly one warning naming the change.
    kitforge::generateKeyFile(root_ / "keys/new.pem");
    kitforge::PublishOptions newKey = options();
    newKey.signingKey = root_ / "keys/new.pem";
    const kitforge::PublishSummary summary = publish(newKey);
    ASSERT_EQ(summary.warnings.size(), 1u);
    EXPECT_NE(summary.warnings[0].find("not signed with this key"), std::string::npos);
    EXPECT_FALSE(areaSignatureValid(readFile(area() / "files.xml")));  // the old key line
}

TEST_F(KitforgeSigning, RefusesWithoutWritingAnything) {
    publish(signedOptions());
    writeClientFile("system/l2.exe", "client v2");
    // A snapshot taken after a good signed publish. The client file has changed since, so any
    // attempt below that wrote would alter the area listing.
    const auto before = areaFiles();

    kitforge::PublishOptions unsignedPublish = options();
    // open.pem is a valid key with world read added, garbage.pem is owner-readable text that
    // cannot parse, and missing.pem is never created.
    fs::copy_file(keyFile(), root_ / "keys/open.pem");
    fs::permissions(root_ / "keys/open.pem", fs::perms::others_read, fs::perm_options::add);
    writeFile(root_ / "keys/garbage.pem", "not a key");
    fs::permissions(root_ / "keys/garbage.pem", fs::perms::owner_read);
    const struct {
        const char* what;
        std::optional<fs::path> key;
        const char* says;
    } cases[] = {
        {"unsigned publish into a signed area", std::nullopt, "the area is signed"},
        {"key readable by others", root_ / "keys/open.pem", "open to other users"},
        {"not a key", root_ / "keys/garbage.pem", "not an Ed25519 private key"},
        {"no key file", root_ / "keys/missing.pem", "cannot open"},
    };
    // Each attempt must throw PublishRefused whose message contains the row's phrase, and the area
    // listing must equal the snapshot whether or not it threw.
    for (const auto& c : cases) {
        kitforge::PublishOptions attempt = options();
        attempt.signingKey = c.key;
        try {
            publish(attempt);
            ADD_FAILURE() << c.what << ": published";
        } catch (const kitforge::PublishRefused& refused) {
            EXPECT_NE(std::string(refused.what()).find(c.says), std::string::npos)
                << c.what << ": " << refused.what();
        }
        EXPECT_EQ(areaFiles(), before) << c.what;
    }
}

TEST_F(KitforgeSigning, KeygenNeverReplacesAFile) {
    const std::string key = readFile(keyFile());
    // generateKeyFile throws on an existing file and leaves its content. For a dangling symlink it
    // throws without creating the link's target.
    EXPECT_THROW(kitforge::generateKeyFile(keyFile()), std::runtime_error);
    EXPECT_EQ(readFile(keyFile()), key);
    fs::create_symlink(root_ / "elsewhere.pem", root_ / "keys/link.pem");
    EXPECT_THROW(kitforge::generateKeyFile(root_ / "keys/link.pem"), std::runtime_error);
    EXPECT_FALSE(fs::exists(root_ / "elsewhere.pem"));
}

}  // namespace
}  // namespace valmora::test
