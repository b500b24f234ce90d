// Passes of a launcher built with an update area's public key, against areas signed by kitforge
// and served by PHP on loopback: only a "files.xml" the key signed is acted upon.
#include "e2e_fixture.h"
#include "publisher.h"
#include "signing_key.h"

#include <regex>

namespace valmora::test {
namespace {

const QString kSignatureRefused =
    QStringLiteral("Error in XML file!: The update's signature is not valid");

class SignedArea : public PassFixture {
  protected:
    SignedArea() {
        publicKey = kitforge::generateKeyFile(keyFile());
        writeFile(source() / "Main.exe", "client executable");
        writeFile(source() / "Data/items.bmd", randomBytes(30000, 1));
    }

    std::filesystem::path source() const { return root.path() / "source"; }
    std::filesystem::path keyFile() const { return root.path() / "key"; }
    std::filesystem::path manifest() const { return areaFolder() / "files.xml"; }
    std::filesystem::path signature() const { return areaFolder() / "files.xml.sig"; }

    void publish(const std::filesystem::path& key, const std::filesystem::path& self = {}) {
        kitforge::PublishOptions options;
        options.clientFolder = source();
        options.areaFolder = areaFolder();
        options.downloadScript = VALMORA_DOWNLOAD_SCRIPT;
        options.signingKey = key;
        if (!self.empty()) {
            options.selfFile = self;
        }
        kitforge::publish(options);
    }
    void publish() { publish(keyFile()); }

    DownloadSettings signedSettings() const {
        DownloadSettings settings = harness.settings(base());
        settings.publicKey = QByteArray::fromStdString(publicKey);
        return settings;
    }

    // The refusal box was shown and nothing reached the client folder.
    void expectRefusedUntouched(PassOutcome outcome, const QString& box = kSignatureRefused) {
        EXPECT_EQ(outcome, PassOutcome::Failed);
        ASSERT_EQ(harness.view.messageLines().size(), 1)
            << harness.view.messageLines().join('\n').toStdString();
        EXPECT_TRUE(harness.view.messageLines().front().startsWith(box))
            << harness.view.messageLines().front().toStdString();
        EXPECT_FALSE(std::filesystem::exists(client() / "Main.exe"));
        EXPECT_FALSE(std::filesystem::exists(client() / "Data"));
    }

    std::string publicKey;
};

TEST_F(SignedArea, UpdatesAClient) {
    publish();
    EXPECT_EQ(harness.run(signedSettings()), PassOutcome::Completed);
    EXPECT_EQ(clientFile("Main.exe"), "client executable");
    EXPECT_EQ(clientFile("Data/items.bmd"), readFile(source() / "Data/items.bmd"));
    EXPECT_TRUE(harness.view.messages.empty());
}

TEST_F(SignedArea, AnUnsignedLauncherIgnoresTheSignature) {
    publish();
    EXPECT_EQ(harness.run(base()), PassOutcome::Completed);
    EXPECT_EQ(clientFile("Main.exe"), "client executable");
}

// Each way an attacker on the path could hand over a manifest of their own.
TEST_F(SignedArea, RefusesAManifestTheKeyDidNotSign) {
    struct Case {
        const char* name;
        std::function<void()> tamper;
    };
    const std::vector<Case> cases = {
        {"one digest changed",
         [this] {
             std::string xml = readFile(manifest());
             const std::size_t digit = xml.find("hash=\"") + 6;
             ASSERT_LT(digit, xml.size());
             xml[digit] = xml[digit] == '0' ? '1' : '0';
             writeFile(manifest(), xml);
         }},
        {"signature altered",
         [this] {
             std::string line = readFile(signature());
             line[10] = line[10] == 'A' ? 'B' : 'A';
             writeFile(signature(), line);
         }},
        {"signature missing", [this] { std::filesystem::remove(signature()); }},
        {"signature empty", [this] { writeFile(signature(), ""); }},
        {"signed by another key",
         [this] {
             const auto otherKey = root.path() / "other.key";
             kitforge::generateKeyFile(otherKey);
             std::filesystem::remove(signature());
             std::filesystem::remove(manifest());
             publish(otherKey);
         }},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        std::filesystem::remove_all(areaFolder());
        std::filesystem::remove_all(client());
        std::filesystem::create_directories(client());
        harness.view.messages.clear();
        publish();
        testCase.tamper();
        expectRefusedUntouched(harness.run(signedSettings()));
    }
}

TEST_F(SignedArea, RefusesAnOlderSignedManifestAfterANewerCompletePass) {
    publish();
    const std::string oldManifest = readFile(manifest());
    const std::string oldSignature = readFile(signature());
    ASSERT_EQ(harness.run(signedSettings()), PassOutcome::Completed);

    // A newer version (kitforge stamps it later) completes as well.
    writeFile(source() / "Main.exe", "client executable, version 2");
    publish();
    ASSERT_EQ(harness.run(signedSettings()), PassOutcome::Completed);
    ASSERT_EQ(clientFile("Main.exe"), "client executable, version 2");

    // The old manifest, validly signed, served again.
    writeFile(manifest(), oldManifest);
    writeFile(signature(), oldSignature);
    harness.view.messages.clear();
    EXPECT_EQ(harness.run(signedSettings()), PassOutcome::Failed);
    ASSERT_EQ(harness.view.messages.size(), 1u);
    EXPECT_EQ(harness.view.messages.front().caption, QStringLiteral("Error in XML file!"));
    EXPECT_TRUE(harness.view.messages.front().text.contains(QStringLiteral("older")))
        << harness.view.messages.front().text.toStdString();
    EXPECT_EQ(clientFile("Main.exe"), "client executable, version 2");
}

class SignedSelfUpdate : public SignedArea {
  protected:
    SignedSelfUpdate() {
        writeFile(root.path() / "published/valmora-launcher", "#!/bin/sh\necho 2\n");
        publish(keyFile(), root.path() / "published/valmora-launcher");
        writeFile(launcher(), "#!/bin/sh\necho 1\n");
        std::filesystem::permissions(launcher(), std::filesystem::perms(0755));
    }

    std::filesystem::path launcher() const { return client() / "valmora-launcher"; }

    DownloadSettings withSelf() const {
        DownloadSettings settings = signedSettings();
        settings.selfExecutable = QString::fromStdString(launcher().string());
        return settings;
    }
};

TEST_F(SignedSelfUpdate, ReplacesTheLauncherThroughASignedArea) {
    EXPECT_EQ(harness.run(withSelf()), PassOutcome::SelfReplaced);
    EXPECT_EQ(readFile(launcher()), "#!/bin/sh\necho 2\n");
}

// An attacker's launcher with a manifest entry that matches it: the signature no longer does.
TEST_F(SignedSelfUpdate, RefusesATamperedLauncherAndItsEntry) {
    const std::string evil = "#!/bin/sh\nrm -rf ~\n";
    writeFile(areaFolder() / "valmora-launcher.bz2", bzip2(evil));
    const std::string xml = readFile(manifest());
    const std::regex selfDigest("(<self[^>]*hash=\")[0-9a-f]{32}");
    ASSERT_TRUE(std::regex_search(xml, selfDigest));
    writeFile(manifest(), std::regex_replace(xml, selfDigest, "$1" + md5Hex(evil)));

    EXPECT_EQ(harness.run(withSelf()), PassOutcome::Failed);
    EXPECT_EQ(readFile(launcher()), "#!/bin/sh\necho 1\n");
    ASSERT_EQ(harness.view.messageLines().size(), 1);
    EXPECT_TRUE(harness.view.messageLines().front().startsWith(kSignatureRefused));
}

}  // namespace
}  // namespace valmora::test
