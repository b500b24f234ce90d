/*
 * Checks the manifest parser, path text conversion and the path order of entries. parse() runs
 * parseManifest on an XML string and collects each shown message as "CAPTION: text". Refused
 * documents report through that callback and return false. Bad digests and timestamps throw
 * PassError out of parse() instead. The tests then read the accepted flag, the entry container and
 * the self entry.
 */
#include "manifest.h"
#include "pass_error.h"
#include "pass_harness.h"
#include "text_conversion.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <vector>

namespace valmora {
namespace {

// The 32 hex digits decode in pairs, so byte i of the digest is i * 0x11, as the loop in the first
// test checks.
const std::string kHash = "00112233445566778899AABBCCDDEEFF";

struct ParsedManifest {
    bool accepted = false;
    // In these tests the container iterates in case-insensitive path order, not in document order,
    // and keeps a single entry per path that differs only in case.
    ManifestEntries entries = makeManifestEntries();
    File self;
    QStringList messages;  // "CAPTION: text"
};

// The message icon is dropped. Exceptions from the parser are not caught here, so PassError
// reaches the test.
ParsedManifest parse(const std::string& xml) {
    ParsedManifest parsed;
    parsed.accepted =
        parseManifest(QByteArray::fromStdString(xml), parsed.entries, parsed.self,
                      [&](const QString& text, const QString& caption, MessageIcon) {
                          parsed.messages.append(caption + QStringLiteral(": ") + text);
                      });
    return parsed;
}

// Attributes are pasted in verbatim, so callers escape quotes and ampersands themselves, as with
// "&amp;".
std::string entry(const std::string& name, const std::string& attributes) {
    return "<" + name + " " + attributes + "/>";
}

// Elements are separated by "\r\n", "\r" and "\n" in turn, so every line-ending style is accepted.
// Only the lower-case name "critical" marks an entry critical.
TEST(Manifest, ReadsEntriesAndTheirMarkers) {
    const ParsedManifest parsed = parse(
        "<files>\r\n" + entry("critical", "path=\"a.dll\" size=\"10\" hash=\"" + kHash + "\"") +
        "\r" +
        entry("normal", "path=\"Data\\b &amp; c.bmd\" size=\"7\" once=\"\" hash=\"" + kHash +
                            "\" timestamp=\"3ff0000000000000\"") +
        "\n" + entry("Critical", "path=\"c.txt\" size=\"1\" hash=\"" + kHash + "\"") + "</files>");
    ASSERT_TRUE(parsed.accepted);
    ASSERT_EQ(parsed.entries.size(), 3u);
    // Order is a.dll, c.txt, then Data\b & c.bmd: case-insensitively a < c < d, whatever order the
    // document used.
    auto it = parsed.entries.begin();
    EXPECT_TRUE(it->critical);
    EXPECT_EQ(it->path, QStringLiteral("a.dll"));
    EXPECT_EQ(it->size, 10);
    // With no timestamp attribute the raw timestamp is 0.
    EXPECT_EQ(it->timestamp, 0u);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(it->hash[i], i * 0x11);
    }
    ++it;
    EXPECT_FALSE(it->critical) << "the element name \"Critical\" is an ordinary entry";
    EXPECT_EQ(it->path, QStringLiteral("c.txt"));
    ++it;
    EXPECT_EQ(it->path, QStringLiteral("Data\\b & c.bmd"));
    // An empty once="" still sets the flag; the attribute only has to be present.
    EXPECT_TRUE(it->once);
    // The hex 3ff0000000000000 is the IEEE 754 bit pattern of the double 1.0.
    EXPECT_EQ(it->timestampValue(), 1.0);
    // Without a self element the self entry keeps an empty path.
    EXPECT_TRUE(parsed.self.path.isEmpty());
}

// A length attribute is read for both the self entry and ordinary entries. An absent length
// becomes -1, while 0 is a valid given value.
TEST(Manifest, TheFilesOwnLengthIsReadWhenGiven) {
    const ParsedManifest parsed =
        parse("<r><self path=\"l\" length=\"7\" hash=\"" + kHash + "\"/>" +
              entry("normal", "path=\"a\" size=\"3\" length=\"0\" hash=\"" + kHash + "\"") +
              entry("normal", "path=\"b\" size=\"3\" hash=\"" + kHash + "\"") + "</r>");
    ASSERT_TRUE(parsed.accepted) << parsed.messages.join("\n").toStdString();
    EXPECT_EQ(parsed.self.length, 7);
    EXPECT_EQ(parsed.entries.begin()->length, 0);
    EXPECT_EQ(std::next(parsed.entries.begin())->length, -1) << "not given";
}

TEST(Manifest, SelfEntryOnlyAsFirstChild) {
    const std::string self = entry("self", "path=\"valmora-launcher\" hash=\"" + kHash + "\"");
    const std::string other = entry("normal", "path=\"x\" size=\"1\" hash=\"" + kHash + "\"");
    const ParsedManifest first = parse("<r>" + self + other + "</r>");
    ASSERT_TRUE(first.accepted);
    EXPECT_EQ(first.self.path, QStringLiteral("valmora-launcher"));
    // A self entry needs no size attribute and keeps -1. It is not counted among the entries.
    EXPECT_EQ(first.self.size, -1) << "a self entry without size";
    EXPECT_EQ(first.entries.size(), 1u);

    // The size is given so that, once demoted to an ordinary entry, it passes the rule that sizes
    // are at least 1.
    const std::string sizedSelf =
        entry("self", "path=\"valmora-launcher\" size=\"5\" hash=\"" + kHash + "\"");
    const ParsedManifest second = parse("<r>" + other + sizedSelf + "</r>");
    ASSERT_TRUE(second.accepted);
    EXPECT_TRUE(second.self.path.isEmpty());
    EXPECT_EQ(second.entries.size(), 2u) << "a later self element is an ordinary entry";
}

// Paths that compare equal case-insensitively are duplicates. The first one parsed wins, including
// its size of 1.
TEST(Manifest, PathsDifferingOnlyInCaseKeepTheFirst) {
    const ParsedManifest parsed =
        parse("<r>" + entry("normal", "path=\"DATA\\a.bmd\" size=\"1\" hash=\"" + kHash + "\"") +
              entry("normal", "path=\"data\\A.bmd\" size=\"2\" hash=\"" + kHash + "\"") + "</r>");
    ASSERT_EQ(parsed.entries.size(), 1u);
    EXPECT_EQ(parsed.entries.begin()->path, QStringLiteral("DATA\\a.bmd"));
    EXPECT_EQ(parsed.entries.begin()->size, 1);
}

TEST(Manifest, RefusedDocumentsTellTheUser) {
    // This suffix closes the path attribute and supplies a valid size, hash and closing tags. That
    // leaves the path as the only fault in those cases.
    const std::string h = "\" size=\"1\" hash=\"" + kHash + "\"/></r>";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"<html><body>404", "Error in XML file!: Start-end tags mismatch"},
        {"<files><normal", "Error in XML file!: Error parsing start element tag"},
        {"", "Error in XML file!: No document element found"},
        {"<timestamp/>", "Error in XML file!: Invalid XML (contains <timestamp />)!"},
        {"<r><normal path=\"a\"><timestamp/></normal></r>",
         "Error in XML file!: Invalid XML (contains <timestamp />)!"},
        // Sizes are at least 1: 0 is the check's own mark of an entry that needs nothing.
        {"<r><normal path=\"a\" hash=\"" + kHash + "\"/></r>",
         "Error in XML file!: Invalid size (must be at least 1): \"a\""},
        {"<r><normal path=\"b\" size=\"0\" hash=\"" + kHash + "\"/></r>",
         "Error in XML file!: Invalid size (must be at least 1): \"b\""},
        {"<r><normal path=\"c\" size=\"-5\" hash=\"" + kHash + "\"/></r>",
         "Error in XML file!: Invalid size (must be at least 1): \"c\""},
        {"<r><normal path=\"d\" size=\"many\" hash=\"" + kHash + "\"/></r>",
         "Error in XML file!: Invalid size (must be at least 1): \"d\""},
        {"<r><normal path=\"e\" size=\"1\" length=\"-1\" hash=\"" + kHash + "\"/></r>",
         "Error in XML file!: Invalid length: \"e\""},
        {"<r><normal path=\"f\" size=\"1\" length=\"\" hash=\"" + kHash + "\"/></r>",
         "Error in XML file!: Invalid length: \"f\""},
        {"<r><normal path=\"/etc/passwd" + h,
         "Error in XML file!: Invalid path (outside the launcher's folder): \"/etc/passwd\""},
        {"<r><normal path=\"..\\..\\x" + h,
         "Error in XML file!: Invalid path (outside the launcher's folder): \"..\\..\\x\""},
        {"<r><normal path=\"Data/../../x" + h,
         "Error in XML file!: Invalid path (outside the launcher's folder): \"Data/../../x\""},
        {"<r><normal path=\"C:\\Windows\\x.dll" + h,
         "Error in XML file!: Invalid path (outside the launcher's folder): "
         "\"C:\\Windows\\x.dll\""},
        {"<r><normal path=\"\\\\server\\share" + h,
         "Error in XML file!: Invalid path (outside the launcher's folder): "
         "\"\\\\server\\share\""},
        {"<r><self path=\"../launcher\" hash=\"" + kHash + "\"/></r>",
         "Error in XML file!: Invalid path (outside the launcher's folder): \"../launcher\""},
    };
    // Each refused document yields exactly one message, with caption "Error in XML file!", and
    // leaves no entries. Paths are refused when absolute, when they carry a drive or UNC prefix,
    // or when ".." climbs out with either separator. The self entry's path is checked the same
    // way.
    for (const auto& [xml, message] : cases) {
        const ParsedManifest parsed = parse(xml);
        EXPECT_FALSE(parsed.accepted) << xml;
        EXPECT_EQ(parsed.messages, QStringList{QString::fromStdString(message)}) << xml;
        EXPECT_TRUE(parsed.entries.empty());
    }
}

// Digest faults throw PassError rather than showing a box. The message is "Invalid hash: "
// followed by the raw attribute, or nothing when it is absent. The third case has no size, so the
// hash is checked before the size.
TEST(Manifest, InvalidDigestsAndTimestampsRaiseErrors) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"<r><normal path=\"a\" size=\"1\"/></r>", "Invalid hash: "},
        {"<r><normal path=\"a\" size=\"1\" hash=\"0011\"/></r>", "Invalid hash: 0011"},
        {"<r><normal path=\"a\" hash=\"0011223344556677889900aabbccddxx\"/></r>",
         "Invalid hash: 0011223344556677889900aabbccddxx"},
        {"<r><self path=\"l\" hash=\"" + kHash + "0\"/></r>", "Invalid hash: " + kHash + "0"},
        {"<r>text between<normal path=\"a\" hash=\"" + kHash + "\"/></r>", "Invalid hash: "},
    };
    for (const auto& [xml, message] : cases) {
        try {
            parse(xml);
            ADD_FAILURE() << "no error for " << xml;
        } catch (const PassError& error) {
            EXPECT_EQ(error.message().toStdString(), message);
        }
    }
    // A "0x" prefix, an empty value, non-hex digits and 17 digits each throw.
    for (const char* timestamp : {"0x3ff0", "", "zz", "12345678901234567"}) {
        EXPECT_THROW(parse("<r><normal path=\"a\" hash=\"" + kHash + "\" timestamp=\"" + timestamp +
                           "\"/></r>"),
                     PassError)
            << timestamp;
    }
    // An ordinary entry reads its digest from the first 32 characters.
    EXPECT_TRUE(parse("<r><normal path=\"a\" size=\"1\" hash=\"" + kHash + "0\"/></r>").accepted);
}

// utf8ToPath keeps at most 4095 characters. It warns once that limit is reached, and the warning
// carries the full uncut text.
TEST(TextConversion, LongPathsAreReportedAndCut) {
    QStringList warnings;
    const TooLongWarning warn = [&](const QString& message) { warnings.append(message); };
    EXPECT_EQ(utf8ToPath(std::string(4094, 'a'), warn).size(), 4094);
    EXPECT_TRUE(warnings.isEmpty());
    EXPECT_EQ(utf8ToPath(std::string(4095, 'a'), warn).size(), 4095);
    EXPECT_EQ(warnings.size(), 1);
    EXPECT_EQ(utf8ToPath(std::string(5000, 'b'), warn).size(), 4095);
    ASSERT_EQ(warnings.size(), 2);
    EXPECT_EQ(warnings.last(), QStringLiteral("Too long: \"") + QString(5000, u'b') + "\"");

    // Two-byte letters: the UTF-8 form is cut between whole letters.
    const std::string utf8 = pathToUtf8(QString(3000, u'é'), warn);
    EXPECT_EQ(utf8.size(), 4094u);
    EXPECT_EQ(QString::fromStdString(utf8), QString(2047, u'é'));
}

// lessByPath sorts empty paths first and ignores case. That is why "a" < "B" holds even though 'B'
// comes before 'a' in code-unit order.
TEST(FileOrder, CaseInsensitiveWithEmptyPathsFirst) {
    const auto file = [](const char* path) {
        File entry;
        entry.path = QString::fromUtf8(path);
        return entry;
    };
    EXPECT_TRUE(lessByPath(file(""), file("a")));
    EXPECT_FALSE(lessByPath(file(""), file("")));
    EXPECT_FALSE(lessByPath(file("Data\\X"), file("data\\x")));
    EXPECT_FALSE(lessByPath(file("data\\x"), file("Data\\X")));
    EXPECT_TRUE(lessByPath(file("a"), file("B")));
}

}  // namespace
}  // namespace valmora
