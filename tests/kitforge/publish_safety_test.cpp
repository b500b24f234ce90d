/*
 * Safety tests for publish. A publish that fails partway must leave an existing area byte for byte
 * as it was, and must leave no area at all when there was none. Symbolic links are published only
 * when their target lies inside the client folder, unless followLinks is set; link loops are
 * always skipped with a warning. To make a read fail even under root, publish runs on a thread
 * whose effective capabilities lack the read override, and the test skips when that cannot be
 * arranged.
 */
#include "kitforge_fixture.h"
#include "publisher.h"
#include "signing_key.h"

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

namespace valmora::test {
namespace {

namespace fs = std::filesystem;
using kitforge::publish;

// Every file and folder below `folder`, files with their content, folders with "/".
std::map<std::string, std::string> everythingBelow(const fs::path& folder) {
    // Folders are stored as "/" so that an added or removed empty folder also changes the
    // snapshot.
    std::map<std::string, std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string relative = entry.path().lexically_relative(folder).generic_string();
        found[relative] = entry.is_directory() ? "/" : readFile(entry.path());
    }
    return found;
}

// Runs `work` on a thread of its own (and the threads it starts) without the right to read
// other users' files, so that a file of mode 000 is unreadable also when the tests run as root.
// Capabilities belong to each thread; the rest of the test program keeps its own.
void runWithoutReadOverride(const std::function<void()>& work) {
    // An exception thrown by work is caught on the worker thread and rethrown here, so
    // EXPECT_THROW in the caller sees it.
    std::exception_ptr failure;
    std::thread thread([&] {
        // Version 3 of the capability interface uses two 32-bit words, hence the array of two.
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2]{};
        if (::syscall(SYS_capget, &header, data) == 0) {
            for (int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
                // A capability's bit sits in word capability / 32 at position capability % 32.
                // Only the effective set is cleared.
                data[capability / 32].effective &= ~(1u << (capability % 32));
            }
            ::syscall(SYS_capset, &header, data);
        }
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    });
    thread.join();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

// Returns whether fopen succeeds on a thread without the override; true means mode 000 gives no
// protection in this process.
bool readableWithoutOverride(const fs::path& file) {
    bool readable = true;
    runWithoutReadOverride([&] {
        std::FILE* in = std::fopen(file.c_str(), "rb");
        readable = in != nullptr;
        if (in != nullptr) {
            std::fclose(in);
        }
    });
    return readable;
}

using KitforgeFailedPublish = KitforgeFixture;

TEST_F(KitforgeFailedPublish, LeavesTheAreaExactlyAsItWas) {
    fs::create_directories(root_ / "keys");
    kitforge::generateKeyFile(root_ / "keys/area.pem");
    writeClientFile("Data/changed.dat", "old content");
    writeClientFile("Data/same.dat", "same");
    writeClientFile("Data/leaves.dat", "this file leaves the client folder");
    writeClientFile("gone/only.dat", "its folder leaves too");
    kitforge::PublishOptions signedPublish = options();
    signedPublish.signingKey = root_ / "keys/area.pem";
    signedPublish.workers = 1;  // in path order: the other objects are staged before the failure
    // The first publish is signed, so the snapshot also holds files.xml.sig, which the failed
    // publish must not touch either.
    publish(signedPublish);
    const auto before = everythingBelow(area());

    writeClientFile("Data/changed.dat", "new content");
    writeClientFile("New Folder/deeper/new.dat", "a new file in new folders");
    fs::remove(client() / "Data/leaves.dat");
    fs::remove_all(client() / "gone");
    // The "zz" folder puts the unreadable file after every other path, so with one worker the
    // changed and new objects are already staged when the read fails.
    writeClientFile("zz/unreadable.dat", "nobody may read this");
    fs::permissions(client() / "zz/unreadable.dat", fs::perms::none);
    if (readableWithoutOverride(client() / "zz/unreadable.dat")) {
        GTEST_SKIP() << "this process reads a file of mode 000 (no way to drop the right)";
    }

    EXPECT_THROW(runWithoutReadOverride([&] { publish(signedPublish); }), std::runtime_error);
    // The comparison covers everything: the old changed.dat object, the objects of the departed
    // files, the "gone" folder, the manifest and its signature, with no staging leftovers.
    EXPECT_EQ(everythingBelow(area()), before);

    // Once the file can be read, the same publish goes through.
    fs::permissions(client() / "zz/unreadable.dat", fs::perms::owner_read);
    runWithoutReadOverride([&] { publish(signedPublish); });
    EXPECT_EQ(objectContent("Data\\changed.dat"), "new content");
    EXPECT_EQ(objectContent("zz\\unreadable.dat"), "nobody may read this");
    // After a successful publish, the objects of removed files go, and so do the folders they
    // leave empty.
    EXPECT_FALSE(fs::exists(area() / "gone"));
}

TEST_F(KitforgeFailedPublish, IntoANewAreaLeavesNoArea) {
    writeClientFile("a/first.dat", "first");
    writeClientFile("b/unreadable.dat", "nobody may read this");
    fs::permissions(client() / "b/unreadable.dat", fs::perms::none);
    if (readableWithoutOverride(client() / "b/unreadable.dat")) {
        GTEST_SKIP() << "this process reads a file of mode 000 (no way to drop the right)";
    }
    kitforge::PublishOptions attempt = options();
    // a/first.dat is handled before the unreadable file in b, so something has been staged before
    // the failure.
    attempt.workers = 1;
    EXPECT_THROW(runWithoutReadOverride([&] { publish(attempt); }), std::runtime_error);
    // Not even an empty area folder may remain.
    EXPECT_FALSE(fs::exists(area()));
}

using KitforgeLinks = KitforgeFixture;

TEST_F(KitforgeLinks, PublishesLinksInsideAndSkipsLinksOutAndLoops) {
    writeClientFile("Data/real.dat", "the real file");
    writeFile(root_ / "outside/secret.txt", "outside the client folder");
    // A relative link resolves from its own folder, so "real.dat" and "../Data/real.dat" both land
    // inside the client folder.
    fs::create_symlink("real.dat", client() / "Data/inside-link.dat");
    fs::create_directories(client() / "Sub");
    fs::create_symlink("../Data/real.dat", client() / "Sub/inside-up.dat");
    fs::create_symlink(root_ / "outside/secret.txt", client() / "outside-link.txt");
    fs::create_symlink("../outside/secret.txt", client() / "outside-relative.txt");
    fs::create_symlink("loop-b", client() / "loop-a");
    fs::create_symlink("loop-a", client() / "loop-b");
    fs::create_symlink("self", client() / "self");

    const kitforge::PublishSummary summary = publish(options());
    EXPECT_EQ(objectContent("Data\\inside-link.dat"), "the real file");
    EXPECT_EQ(objectContent("Sub\\inside-up.dat"), "the real file");
    const pugi::xml_document manifest = readManifest();
    for (const char* skipped :
         {"outside-link.txt", "outside-relative.txt", "loop-a", "loop-b", "self"}) {
        EXPECT_FALSE(entryFor(manifest, skipped)) << skipped;
        EXPECT_FALSE(fs::exists(area() / (std::string(skipped) + ".bz2"))) << skipped;
    }
    const auto warned = [&](const std::string& path, const std::string& says) {
        for (const std::string& warning : summary.warnings) {
            // rfind(..., 0) == 0 tests that a warning starts with "path: ", so one path's warning
            // cannot satisfy another's check.
            if (warning.rfind(path + ": ", 0) == 0 && warning.find(says) != std::string::npos) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(warned("outside-link.txt", "outside the client folder"));
    EXPECT_TRUE(warned("outside-relative.txt", "outside the client folder"));
    EXPECT_TRUE(warned("loop-a", "link loop"));
    EXPECT_TRUE(warned("loop-b", "link loop"));
    EXPECT_TRUE(warned("self", "link loop"));
    // Exactly five warnings: the links that resolve inside the client folder produce none.
    EXPECT_EQ(summary.warnings.size(), 5u);

    kitforge::PublishOptions following = options();
    following.followLinks = true;
    const kitforge::PublishSummary followed = publish(following);
    EXPECT_EQ(objectContent("outside-link.txt"), "outside the client folder");
    EXPECT_EQ(objectContent("outside-relative.txt"), "outside the client folder");
    EXPECT_FALSE(entryFor(readManifest(), "loop-a"));
    // With followLinks, the outside links are published without a warning; the three loops are
    // still skipped and warned about.
    EXPECT_EQ(followed.warnings.size(), 3u);  // the loops
}

}  // namespace
}  // namespace valmora::test
