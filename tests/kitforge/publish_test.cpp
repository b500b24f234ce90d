/*
 * Publishing tests that read back files.xml and the area's objects. They cover the entry
 * attributes (hash, compressed size, original length, hex timestamp, once), the critical and once
 * globs, and the launcher's self element. On republishing, unchanged objects are kept and new
 * timestamps come after every earlier one. They also cover refusals that must leave the area
 * unchanged, and progress reporting with several workers. Expected paths are written with "/" for
 * the client folder and with "\" for the manifest.
 */
#include "bzip2_streams.h"
#include "kitforge_fixture.h"
#include "manifest_timestamp.h"
#include "md5_digest.h"
#include "publish_checks.h"
#include "publisher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ctime>

namespace valmora::test {
namespace {

namespace fs = std::filesystem;
using kitforge::publish;
using kitforge::PublishOptions;

std::string md5Hex(const fs::path& file) {
    // The optional returned by md5OfFile is dereferenced without a check, so the file must be
    // readable.
    return digestToHex(*md5OfFile(file.string()));
}

double timestampOf(const pugi::xml_node& entry) {
    // The timestamp attribute holds the bit pattern of a double as hex, and is turned back into
    // seconds. A missing or invalid attribute would dereference an empty optional.
    return kitforge::timestampSeconds(
        *kitforge::timestampFromHex(entry.attribute("timestamp").value()));
}

// Searches depth first through all descendants, not only direct children.
bool hasElementNamed(const pugi::xml_node& node, const char* name) {
    for (const pugi::xml_node& child : node.children()) {
        if (std::strcmp(child.name(), name) == 0 || hasElementNamed(child, name)) {
            return true;
        }
    }
    return false;
}

using KitforgePublish = KitforgeFixture;

TEST_F(KitforgePublish, WritesOneObjectPerFileAndDescribesEachInFilesXml) {
    // The name mixes XML-special characters, quotes and UTF-8 bytes, which must survive escaping
    // in files.xml and come back equal after parsing.
    const std::string tricky = "Data/Item Pack/a&b \"c\" <d> \xC3\xA9t\xC3\xA9.bmd";
    writeClientFile(tricky, "item data");
    writeClientFile("system/l2.exe", std::string(200000, 'x') + "tail");
    // The empty file still gets an object: its size is at least 1, and it has a length attribute
    // of 0.
    writeClientFile("empty.txt", "");

    const auto summary = publish(options());
    EXPECT_EQ(summary.files, 3u);
    EXPECT_EQ(summary.compressed, 3u);

    const std::string xml = readFile(area() / "files.xml");
    EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u) << xml;
    const pugi::xml_document manifest = readManifest();
    const pugi::xml_node root = manifest.document_element();
    EXPECT_STREQ(root.name(), "files");
    // Timestamps are attributes on each entry; no separate timestamp element may appear anywhere.
    EXPECT_FALSE(hasElementNamed(manifest, "timestamp"));
    // Without selfFile there is no self element.
    EXPECT_FALSE(root.child("self"));

    const struct {
        std::string slashPath, manifestPath;
    } files[] = {
        {tricky, "Data\\Item Pack\\a&b \"c\" <d> \xC3\xA9t\xC3\xA9.bmd"},
        {"system/l2.exe", "system\\l2.exe"},
        {"empty.txt", "empty.txt"},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.manifestPath);
        const pugi::xml_node entry = entryFor(manifest, file.manifestPath);
        ASSERT_TRUE(entry);
        EXPECT_STREQ(entry.name(), "normal");
        EXPECT_EQ(entry.attribute("hash").value(), md5Hex(client() / file.slashPath));
        const fs::path object = area() / (file.slashPath + ".bz2");
        // "size" is the compressed object's byte count; "length" is the client file's own byte
        // count.
        EXPECT_EQ(entry.attribute("size").as_llong(),
                  static_cast<long long>(fs::file_size(object)));
        EXPECT_GE(entry.attribute("size").as_llong(), 1);
        ASSERT_TRUE(entry.attribute("length")) << "the file's own length, empty files included";
        EXPECT_EQ(entry.attribute("length").as_llong(),
                  static_cast<long long>(fs::file_size(client() / file.slashPath)));
        EXPECT_EQ(objectContent(file.manifestPath), readFile(client() / file.slashPath));
        EXPECT_EQ(std::strlen(entry.attribute("timestamp").value()), 16u);
        // options() leaves nowSeconds unset, so the timestamp must fall within a minute of the
        // test's own clock.
        EXPECT_NEAR(timestampOf(entry), static_cast<double>(std::time(nullptr)), 60);
        EXPECT_FALSE(entry.attribute("once"));
    }
    EXPECT_EQ(readFile(area() / "download.php"), readFile(DOWNLOAD_SCRIPT));
    // Only the objects, files.xml and download.php: no temporary file is left behind.
    EXPECT_EQ(areaFiles().size(), 5u);
}

TEST_F(KitforgePublish, MarksCriticalAndOnceFilesByGlob) {
    for (const char* path :
         {"l2.exe", "system/l2.exe", "system/sub/x.dll", "system/option.ini", "readme.txt"}) {
        writeClientFile(path, path);
    }
    PublishOptions options = this->options();
    // "*.exe" matches only the top-level l2.exe, since "*" does not cross "/"; so system/l2.exe
    // stays normal.
    options.criticalGlobs = {"*.exe", "system/**/*.dll"};
    options.onceGlobs = {"**/*.ini", "nothing/*"};
    const auto summary = publish(options);

    const pugi::xml_document manifest = readManifest();
    const struct {
        const char* path;
        const char* element;
        bool once;
    } expected[] = {
        {"l2.exe", "critical", false},
        {"system\\l2.exe", "normal", false},
        {"system\\sub\\x.dll", "critical", false},
        {"system\\option.ini", "normal", true},
        {"readme.txt", "normal", false},
    };
    for (const auto& file : expected) {
        const pugi::xml_node entry = entryFor(manifest, file.path);
        ASSERT_TRUE(entry) << file.path;
        EXPECT_STREQ(entry.name(), file.element) << file.path;
        EXPECT_EQ(static_cast<bool>(entry.attribute("once")), file.once) << file.path;
        if (file.once) {
            // "once" is a flag attribute with an empty value; a file can be normal and once at the
            // same time.
            EXPECT_STREQ(entry.attribute("once").value(), "");
        }
    }
    ASSERT_EQ(summary.warnings.size(), 1u);
    EXPECT_NE(summary.warnings[0].find("nothing/*"), std::string::npos);
}

TEST_F(KitforgePublish, DescribesTheLauncherInASelfElementFirst) {
    writeClientFile("a.txt", "a");
    writeFile(root_ / "build/valmora-launcher", "launcher executable v2");
    PublishOptions options = this->options();
    options.selfFile = root_ / "build/valmora-launcher";
    publish(options);

    const pugi::xml_document manifest = readManifest();
    const pugi::xml_node self = manifest.document_element().first_child();
    ASSERT_STREQ(self.name(), "self");
    // The self path is the launcher's bare file name, and its object sits at the area's top level.
    EXPECT_STREQ(self.attribute("path").value(), "valmora-launcher");
    EXPECT_EQ(self.attribute("hash").value(), md5Hex(root_ / "build/valmora-launcher"));
    EXPECT_EQ(self.attribute("size").as_llong(),
              static_cast<long long>(fs::file_size(area() / "valmora-launcher.bz2")));
    EXPECT_EQ(objectContent("valmora-launcher"), "launcher executable v2");
    // 22 is the byte count of "launcher executable v2".
    EXPECT_EQ(self.attribute("length").as_llong(), 22);
    EXPECT_FALSE(self.next_sibling("self"));
    EXPECT_EQ(self.next_sibling().attribute("path").as_string(), std::string("a.txt"));
}

TEST_F(KitforgePublish, LauncherInsideTheClientFolderSharesItsObject) {
    writeClientFile("valmora-launcher", "launcher");
    PublishOptions options = this->options();
    options.selfFile = client() / "valmora-launcher";
    publish(options);
    const pugi::xml_document manifest = readManifest();
    EXPECT_STREQ(manifest.document_element().child("self").attribute("hash").value(),
                 entryFor(manifest, "valmora-launcher").attribute("hash").value());
    EXPECT_EQ(objectContent("valmora-launcher"), "launcher");

    writeFile(root_ / "other/valmora-launcher", "a different program");
    options.selfFile = root_ / "other/valmora-launcher";
    // A different file whose name is the same as a client file's cannot share that object, so
    // publish refuses.
    EXPECT_THROW(publish(options), kitforge::PublishRefused);
}

// Publishes once at `firstNow`, lets `change` alter the client, publishes at `secondNow`.
class KitforgeRepublish : public KitforgeFixture {
  protected:
    // Every republish test starts from this first publish at 1000 seconds, which holds three
    // files.
    void SetUp() override {
        writeClientFile("same.txt", "unchanged");
        writeClientFile("changed.txt", "version 1");
        writeClientFile("gone/old.txt", "removed later");
        PublishOptions options = this->options();
        options.nowSeconds = 1000;
        publish(options);
        // Mark the objects so that the test can tell a kept object from a rewritten one.
        for (const char* object : {"same.txt.bz2", "changed.txt.bz2"}) {
            // Setting the object mtimes to the zero time point lets a test tell a kept object
            // (mtime unchanged) from one rewritten by the republish.
            fs::last_write_time(area() / object, fs::file_time_type{});
        }
    }
    kitforge::PublishSummary republish(double now) {
        PublishOptions options = this->options();
        options.nowSeconds = now;
        return publish(options);
    }
};

TEST_F(KitforgeRepublish, KeepsUnchangedFilesAndDatesChangedOnesAfterEveryEarlierTimestamp) {
    writeClientFile("changed.txt", "version 2");
    writeClientFile("new.txt", "new");
    fs::remove_all(client() / "gone");
    // The publishing machine's clock now runs behind the first publish.
    const auto summary = republish(500);

    const pugi::xml_document manifest = readManifest();
    EXPECT_EQ(timestampOf(entryFor(manifest, "same.txt")), 1000);
    EXPECT_EQ(timestampOf(entryFor(manifest, "changed.txt")), 1001);
    EXPECT_EQ(timestampOf(entryFor(manifest, "new.txt")), 1001);
    EXPECT_FALSE(entryFor(manifest, "gone\\old.txt"));

    EXPECT_EQ(fs::last_write_time(area() / "same.txt.bz2"), fs::file_time_type{});
    EXPECT_NE(fs::last_write_time(area() / "changed.txt.bz2"), fs::file_time_type{});
    EXPECT_EQ(objectContent("changed.txt"), "version 2");
    EXPECT_EQ(entryFor(manifest, "changed.txt").attribute("hash").value(),
              md5Hex(client() / "changed.txt"));
    // The "gone" folder disappears together with its only object.
    EXPECT_FALSE(fs::exists(area() / "gone"));

    // kept 1 (same.txt), compressed 2 (changed.txt and new.txt), removed 1 (gone/old.txt).
    EXPECT_EQ(summary.kept, 1u);
    EXPECT_EQ(summary.compressed, 2u);
    EXPECT_EQ(summary.removed, 1u);
}

TEST_F(KitforgeRepublish, RebuildsALostObjectButKeepsItsTimestamp) {
    fs::remove(area() / "same.txt.bz2");
    // A damaged object is rebuilt from the client file just as a missing one is.
    writeFile(area() / "changed.txt.bz2", "truncated");
    republish(2000);

    const pugi::xml_document manifest = readManifest();
    EXPECT_EQ(objectContent("same.txt"), "unchanged");
    EXPECT_EQ(objectContent("changed.txt"), "version 1");
    // The files themselves did not change: launchers that have them need not check again.
    EXPECT_EQ(timestampOf(entryFor(manifest, "same.txt")), 1000);
    // Both keep 1000 although the republish runs at 2000: rebuilding an object does not make its
    // file newer.
    EXPECT_EQ(timestampOf(entryFor(manifest, "changed.txt")), 1000);
}

TEST_F(KitforgeRepublish, RefusesToGoOnFromAnUnreadableFilesXml) {
    // The first text is cut-off XML. The second parses, but its timestamp is not valid hex. Both
    // must stop publish.
    for (const char* broken : {"<files><normal path=\"a\"",
                               "<files><normal path=\"a\" hash=\"0\" "
                               "timestamp=\"zz\"/></files>"}) {
        writeFile(area() / "files.xml", broken);
        writeClientFile("changed.txt", "version 3");
        const auto before = areaFiles();
        EXPECT_THROW(republish(3000), std::runtime_error) << broken;
        // Even the broken files.xml stays as it was, and the pending change to changed.txt is not
        // published.
        EXPECT_EQ(areaFiles(), before) << broken;
    }
}

TEST_F(KitforgeRepublish, RefusesUnpublishableNamesWithoutWritingAnything) {
    const struct {
        const char* path;
        const char* reason;
    } cases[] = {
        {"Data/back\\slash.bmd", "backslash"}, {"Data/star*.bmd", "\"*\""},
        {"Data/latin1-\xE9.bmd", "UTF-8"},     {"Data/tab\there.bmd", "control character"},
        {"Same.txt", "letter case"},           {"files.xml/x.txt", "files.xml"},
        {"changed.txt.bz2/x.txt", "clash"},    {"files.xml.sig/x.txt", "files.xml.sig"},
    };
    writeClientFile("changed.txt", "version 2");
    // The snapshot is taken after changed.txt is changed, so a refused publish must not publish
    // that valid change either.
    const auto before = areaFiles();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        writeClientFile(c.path, "x");
        try {
            republish(3000);
            ADD_FAILURE() << "published";
        } catch (const kitforge::PublishRefused& refused) {
            EXPECT_NE(std::string(refused.what()).find(c.reason), std::string::npos)
                << refused.what();
        }
        EXPECT_EQ(areaFiles(), before);
        // The case's top-level folder or file is removed so that the next case meets only its own
        // bad name.
        fs::remove_all(client() / fs::path(c.path).begin()->string());
    }
}

TEST_F(KitforgePublish, RefusesAnAreaInsideTheClientFolder) {
    writeClientFile("a.txt", "a");
    PublishOptions options = this->options();
    options.areaFolder = client() / "area";
    EXPECT_THROW(publish(options), kitforge::PublishRefused);
    options.areaFolder = client();
    EXPECT_THROW(publish(options), kitforge::PublishRefused);
    // A refused publish must not create the nested area folder.
    EXPECT_FALSE(fs::exists(client() / "area"));
}

TEST_F(KitforgePublish, CompressesManyFilesOnSeveralThreads) {
    for (int i = 0; i < 300; ++i) {
        writeClientFile(
            "d" + std::to_string(i % 7) + "/f" + std::to_string(i) + ".dat",
            std::string(static_cast<std::size_t>(i * 37), static_cast<char>('a' + i % 26)));
    }
    PublishOptions options = this->options();
    options.workers = 4;
    std::size_t lastDone = 0;
    const auto summary = publish(options, [&](const kitforge::PublishProgress& progress) {
        // Each report must come exactly one after the one before, even with four workers: the
        // calls arrive one at a time, in count order.
        EXPECT_EQ(progress.filesDone, lastDone + 1);
        lastDone = progress.filesDone;
    });
    EXPECT_EQ(summary.files, 300u);
    EXPECT_EQ(lastDone, 300u);
    const pugi::xml_document manifest = readManifest();
    for (const pugi::xml_node& entry : manifest.document_element().children()) {
        std::string path = entry.attribute("path").value();
        std::replace(path.begin(), path.end(), '\\', '/');
        ASSERT_EQ(objectContent(entry.attribute("path").value()), readFile(client() / path));
        ASSERT_EQ(entry.attribute("hash").value(), md5Hex(client() / path));
    }
}

}  // namespace
}  // namespace valmora::test
