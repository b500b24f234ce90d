#include "batch_request.h"
#include "bzip2_streams.h"
#include "php_server.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace valmora::test {
namespace {

namespace fs = std::filesystem;

// The launcher's batch rule: a batch closes once its objects sum above 0x1200000 bytes, and
// holds no object above 0x900000 bytes.
constexpr std::size_t kLargestBatchObject = 0x900000;
constexpr std::size_t kLargestBatchReply = 0x1200000 + kLargestBatchObject;

// An update area at <root>/area holding download.php, served by PHP's built-in server from
// <root>, so that <root>/secret.bz2 lies inside the web root but outside the area.
class DownloadPhp : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(area());
        fs::copy_file(DOWNLOAD_SCRIPT, area() / "download.php");
        writeFile(root_ / "secret.bz2", kSecret);
    }

    fs::path area() const { return root_ / "area"; }

    // Writes an object of the area under its manifest name ("\" separators).
    std::string addObject(std::string name, const std::string& content) {
        const std::string object = compressStream(content);
        for (char& c : name) {
            c = c == '\\' ? '/' : c;
        }
        writeFile(area() / name, object);
        return object;
    }

    PhpServer& server() {
        if (!server_) {
            server_ = std::make_unique<PhpServer>(root_.path().string(), routerScript_);
        }
        return *server_;
    }

    HttpReply batch(const std::vector<std::string>& names) {
        return postForm(server().baseUrl("area/download.php"), batchForm(names));
    }

    static constexpr const char* kSecret = "secret outside the area";
    TempDir root_;
    std::string routerScript_;

  private:
    std::unique_ptr<PhpServer> server_;
};

TEST_F(DownloadPhp, StreamsTheNamedObjectsBackToBackInRequestOrder) {
    const std::string item = addObject("Data\\Item Pack\\a&b+c=d%20.bmd.bz2", "item");
    const std::string text = addObject("Syst\xC3\xA8me\\\xE6\x97\xA5.txt.bz2", "text");
    const std::string empty = addObject("empty.bz2", "");

    const HttpReply reply = batch({"empty.bz2", "Data\\Item Pack\\a&b+c=d%20.bmd.bz2",
                                   "Syst\xC3\xA8me\\\xE6\x97\xA5.txt.bz2"});
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, empty + item + text);
}

TEST_F(DownloadPhp, AMissingObjectEndsTheReplyWithItsName) {
    const std::string first = addObject("a.bz2", "first");
    addObject("c.bz2", "never sent");
    const HttpReply reply = batch({"a.bz2", "Data\\gone.bmd.bz2", "c.bz2"});
    EXPECT_EQ(reply.body, first + "Missing:Data\\gone.bmd.bz2");
}

TEST_F(DownloadPhp, RefusedNamesAnswerAsMissingAndNothingOutsideIsRead) {
    const std::string first = addObject("a.bz2", "first");
    writeFile(area() / "readme", "not an object");
    fs::create_directories(area() / "folder.bz2");
    fs::create_symlink(root_ / "secret.bz2", area() / "link.bz2");
    fs::create_symlink(root_.path(), area() / "linked");
    const std::string outside = (root_ / "secret.bz2").string();
    const std::string refused[] = {
        "..\\secret.bz2",
        "../secret.bz2",
        "sub\\..\\..\\secret.bz2",
        "..",
        outside,
        "\\" + outside.substr(1),
        "C:\\secret.bz2",
        "link.bz2",
        "linked\\secret.bz2",
        "readme",
        "files.xml",
        "download.php",
        "folder.bz2",
        std::string("a.bz2\0.bz2", 10),
        "",
    };
    for (const std::string& name : refused) {
        SCOPED_TRACE(name);
        const HttpReply reply = batch({"a.bz2", name});
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.body, first + "Missing:" + name);
        EXPECT_EQ(reply.body.find(kSecret), std::string::npos);
    }
}

TEST_F(DownloadPhp, RequestsWithoutAValidListGet400) {
    const std::string url = server().baseUrl("area/download.php");
    const struct {
        const char* what;
        std::string form;  // empty: a GET
        bool post;
    } cases[] = {
        {"GET", "", false},
        {"no field", "other=1", true},
        {"empty field", "files=", true},
        {"not bzip2", "files=" + percentEncode("a.bz2*b.bz2"), true},
        {"cut bzip2", "files=" + percentEncode(compressStream("a.bz2").substr(0, 20)), true},
        {"empty list", "files=" + percentEncode(compressStream("")), true},
        {"field as array", "files[]=" + percentEncode(compressStream("a.bz2")), true},
    };
    for (const auto& c : cases) {
        const HttpReply reply = c.post ? postForm(url, c.form) : getUrl(url);
        EXPECT_EQ(reply.status, 400) << c.what;
        EXPECT_EQ(reply.body.rfind("Bad request", 0), 0u) << c.what << ": " << reply.body;
        EXPECT_LT(reply.body.size(), 200u) << c.what;
    }
}

TEST_F(DownloadPhp, StreamsObjectsLargerThanThePhpMemoryLimit) {
    // The script runs under a memory limit far below the object's size, so it must pass the
    // object on in pieces. The endpoint does not look inside objects: any bytes will do.
    routerScript_ = (root_ / "router.php").string();
    writeFile(routerScript_,
              "<?php\nini_set('memory_limit', '8M');\nrequire __DIR__ . '/area/download.php';\n");
    // The largest object a batch holds.
    std::string big(kLargestBatchObject, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) {
        big[i] = static_cast<char>((i * 2654435761u) >> 13);
    }
    writeFile(area() / "big.bz2", big);
    const std::string small = addObject("small.bz2", "small");

    const HttpReply reply = batch({"big.bz2", "small.bz2"});
    EXPECT_EQ(reply.status, 200);
    ASSERT_EQ(reply.body.size(), big.size() + small.size());
    EXPECT_TRUE(reply.body == big + small);
}

// The request must be refused as a whole, before any object is sent.
void expectRefused(const HttpReply& reply, const std::string& says) {
    EXPECT_EQ(reply.status, 400) << says;
    EXPECT_EQ(reply.body.rfind("Bad request: ", 0), 0u) << reply.body;
    EXPECT_NE(reply.body.find(says), std::string::npos) << reply.body;
    EXPECT_LT(reply.body.size(), 300u);
}

TEST_F(DownloadPhp, RefusesANameGivenTwice) {
    addObject("a.bz2", "a");
    addObject("Data\\b.bz2", "b");
    const std::vector<std::string> a10000(10000, "a.bz2");
    const struct {
        const char* what;
        std::vector<std::string> names;
    } cases[] = {
        {"the same name", {"a.bz2", "Data\\b.bz2", "a.bz2"}},
        {"one object 10,000 times", a10000},
        {"written with both separators", {"Data\\b.bz2", "Data/b.bz2"}},
        {"written with a dot folder", {"Data\\b.bz2", "Data\\.\\b.bz2"}},
        {"a missing name twice", {"a.bz2", "gone.bz2", "gone.bz2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        expectRefused(batch(c.names), "names an object twice");
    }
}

TEST_F(DownloadPhp, RefusesAListOfNamesBeyondOneMebibyte) {
    // Distinct names of 16 bytes with their separator: 65,536 of them fill 1 MiB.
    auto names = [](std::size_t count) {
        std::vector<std::string> list;
        for (std::size_t i = 0; i < count; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "f/%09zu.bz2", i);
            list.push_back(name);
        }
        return list;
    };
    const HttpReply fits = batch(names(65536));  // 1 MiB less the last separator
    EXPECT_EQ(fits.status, 200);
    EXPECT_EQ(fits.body, "Missing:f/000000000.bz2");
    expectRefused(batch(names(65537)), "longer than 1048576 bytes");
}

TEST_F(DownloadPhp, RefusesAListBombWithoutExhaustingTheServer) {
    // A 1.5 KB field that decompresses to 2 GiB of zero bytes, under no memory limit (as PHP's
    // command-line server runs by default).
    routerScript_ = (root_ / "router.php").string();
    writeFile(routerScript_,
              "<?php\nini_set('memory_limit', '-1');\nrequire __DIR__ . '/area/download.php';\n");
    const std::string bomb = readFile(LIST_BOMB);
    ASSERT_LT(bomb.size(), 2000u);
    const std::string url = server().baseUrl("area/download.php");
    expectRefused(postForm(url, "files=" + percentEncode(bomb)), "longer than");
    // The server is still there and serves the next request.
    const std::string object = addObject("a.bz2", "a");
    EXPECT_EQ(batch({"a.bz2"}).body, object);
}

TEST_F(DownloadPhp, NeverSendsMoreThanTheLargestBatchNeeds) {
    std::vector<std::string> names;
    for (int i = 0; i < 3; ++i) {  // three objects of the largest batchable size fill the bound
        names.push_back("large" + std::to_string(i) + ".bz2");
        writeFile(area() / names.back(), std::string(kLargestBatchObject, static_cast<char>(i)));
    }
    const HttpReply atTheBound = batch(names);
    EXPECT_EQ(atTheBound.status, 200);
    EXPECT_EQ(atTheBound.body.size(), kLargestBatchReply);

    writeFile(area() / "one-more.bz2", "x");
    names.push_back("one-more.bz2");
    expectRefused(batch(names), "sum to more than one batch may ask for");
    // Names after a missing one count too: the bound holds for every reply.
    names.insert(names.begin(), "gone.bz2");
    expectRefused(batch(names), "sum to more than");
}

TEST_F(DownloadPhp, ABodyPhpDroppedForItsSizeGets413SayingSo) {
    // PHP's default post_max_size is 8M; PHP hands the script no form fields then.
    const std::string body = "files=" + std::string(9 * 1024 * 1024, 'A');
    const HttpReply reply = postForm(server().baseUrl("area/download.php"), body);
    EXPECT_EQ(reply.status, 413);
    EXPECT_NE(reply.body.find("larger than this server's post_max_size"), std::string::npos)
        << reply.body.substr(0, 300);
    EXPECT_LT(reply.body.size(), 500u);
}

}  // namespace
}  // namespace valmora::test
