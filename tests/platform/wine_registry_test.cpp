// The game client's registry key in a Wine prefix's "user.reg": reading, writing the file while
// no Wine server runs, and writing through Wine while one does.

#include "wine_registry.h"

#include "temp_dir.h"
#include "wine_prefix.h"

#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace valmora {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::TempDir;
using test::userReg;
using test::writeFile;

// The key path as user.reg and regedit name it below HKEY_CURRENT_USER, with backslashes between
// levels; every test reads or writes this one key.
const QString kConfig = QStringLiteral("Software\\Webzen\\Mu\\Config");

QString qs(const fs::path& path) {
    return QString::fromStdString(path.string());
}

// A real process holding the lock of a Wine server of `prefix` until it is destroyed.
class WineServerStandIn {
  public:
    // `layout` "debian" puts the server's folder where Debian's Wine does.
    explicit WineServerStandIn(const fs::path& prefix, const QString& layout = {}) {
        // The prefix path is the helper's first argument. A non-empty layout is passed as a second
        // argument to choose where the server's folder is placed.
        QStringList arguments{qs(prefix)};
        if (!layout.isEmpty()) {
            arguments << layout;
        }
        // The program path comes from a compile-time definition. The object counts as ready only
        // if the helper's first line within 10 seconds is exactly "ready", so tests assert ready()
        // before relying on the lock.
        process_.start(QStringLiteral(VALMORA_WINESERVER_STANDIN), arguments);
        process_.waitForReadyRead(10000);
        ready_ = process_.readLine() == "ready\n";
    }
    ~WineServerStandIn() {
        // Closing the helper's input is the signal for it to end. If it has not finished within 10
        // seconds it is killed, so a later check never finds a lingering server.
        process_.closeWriteChannel();
        if (!process_.waitForFinished(10000)) {
            process_.kill();
            process_.waitForFinished();
        }
    }
    bool ready() const { return ready_; }

  private:
    QProcess process_;
    bool ready_ = false;
};

class WineRegistry : public ::testing::Test {
  protected:
    WineRegistry() { fs::create_directories(prefix()); }

    fs::path prefix() const { return root_.path() / "prefix"; }
    fs::path userRegFile() const { return prefix() / "user.reg"; }
    void writeUserReg(const std::string& configKey) const {
        writeFile(userRegFile(), userReg(configKey));
    }
    // Empty when the prefix folder or user.reg is missing, or when the key is not in the file.
    std::optional<WineRegistryKey> open() const {
        return WineRegistryKey::openForReading(qs(prefix()), kConfig);
    }
    // The environment of a save: a stand-in `wine` whose regedit keeps the .reg file it is given
    // (and, unless `stores` is false, makes it what reg export gives back) and ends with
    // `wineStatus`.
    QProcessEnvironment environment(int wineStatus = 0, bool stores = true) const {
        // The script's name encodes the status and whether it stores, so different variants get
        // separate files under bin and never replace one another.
        const fs::path wine = root_.path() / "bin" /
                              ("wine-" + std::to_string(wineStatus) + (stores ? "-stores" : ""));
        // For "regedit /S file" the script copies the file beside the prefix as regedit-input.reg
        // (exit 3 if that fails), copies it to held.reg when storing, and exits with wineStatus.
        // For "reg export key out" it checks the key name (exit 4 otherwise) and copies held.reg
        // to the output. Any other call exits 2, so an export after an import returns exactly what
        // regedit was given.
        writeFile(wine,
                  "#!/bin/sh\n"
                  "held=\"$WINEPREFIX/../held.reg\"\n"
                  "case \"$1 $2\" in\n"
                  "'regedit /S')\n"
                  "  cp \"$3\" \"$WINEPREFIX/../regedit-input.reg\" || exit 3\n" +
                      std::string(stores ? "  cp \"$3\" \"$held\"\n" : "") + "  exit " +
                      std::to_string(wineStatus) +
                      " ;;\n"
                      "'reg export')\n"
                      "  [ \"$3\" = 'HKEY_CURRENT_USER\\Software\\Webzen\\Mu\\Config' ] || exit 4\n"
                      "  cp \"$held\" \"$4\" ;;\n"
                      "*) exit 2 ;;\n"
                      "esac\n");
        fs::permissions(wine, fs::perms::owner_all);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("WINE"), qs(wine));
        return environment;
    }
    // Writes three values in the order ID, SoundOnOff, Resolution. The regedit input and the
    // failure message keep this order, while user.reg lists the values sorted by name.
    void save(const QProcessEnvironment& environment) const {
        auto key = WineRegistryWriter::openForWriting(qs(prefix()), kConfig, environment);
        ASSERT_TRUE(key.has_value());
        // The ID text holds double quotes and a trailing backslash, both of which need escaping in
        // user.reg and in the .reg input.
        key->writeString(QStringLiteral("ID"), QStringLiteral("new \"one\"\\"));
        key->writeInteger(QStringLiteral("SoundOnOff"), 0);
        key->writeInteger(QStringLiteral("Resolution"), 6);
        key->commit();
    }

    TempDir root_;
};

TEST_F(WineRegistry, ReadsStringsAndIntegersAsWineWroteThem) {
    // The lines cover Wine's formats: \x hex escapes that read back as the two characters in the
    // expected text, a hex value continued with a trailing backslash, an str(2) string, and a
    // value name in lower case.
    writeUserReg(test::kConfigKeyHeader +
                 "\"ColorDepth\"=dword:00000020\n"
                 "\"ID\"=\"pl\\\"ay\\\\er\\x4e2d\\x6587\\t\"\n"
                 "\"Notes\"=hex:01,02,\\\n"
                 "  03,04\n"
                 "\"Path\"=str(2):\"%APPDATA%\\\\mu\"\n"
                 "\"resolution\"=dword:ffffffff\n");
    const auto key = open();
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->readString(QStringLiteral("ID")), QStringLiteral(u"pl\"ay\\er中文\t"));
    EXPECT_EQ(key->readString(QStringLiteral("Path")), QStringLiteral("%APPDATA%\\mu"));
    // The dword digits are hexadecimal, so 00000020 reads as 32.
    EXPECT_EQ(key->readInteger(QStringLiteral("ColorDepth")), 32u);
    EXPECT_EQ(key->readInteger(QStringLiteral("Resolution")), 0xffffffffu);  // any case
    EXPECT_TRUE(key->valueExists(QStringLiteral("Notes")));
    EXPECT_FALSE(key->valueExists(QStringLiteral("WindowMode")));
}

TEST_F(WineRegistry, AValueOfAnotherTypeRaisesAnErrorNamingIt) {
    writeUserReg(test::kConfigKeyHeader +
                 "\"ID\"=dword:00000001\n"
                 "\"Resolution\"=hex:06,00,00,00\n"
                 "\"WindowMode\"=\"1\"\n");
    const auto key = open();
    ASSERT_TRUE(key.has_value());
    // ID is a dword read as text, Resolution is plain hex data read as an integer, and WindowMode
    // is a string read as an integer. Each must throw RegistryError with the exact message naming
    // the value.
    const std::pair<const char*, bool> cases[] = {
        {"ID", true}, {"Resolution", false}, {"WindowMode", false}};
    for (const auto& [name, asString] : cases) {
        try {
            if (asString) {
                key->readString(QLatin1String(name));
            } else {
                key->readInteger(QLatin1String(name));
            }
            ADD_FAILURE() << name << " read without an error";
        } catch (const RegistryError& error) {
            EXPECT_EQ(error.what(), "Invalid data type for '" + std::string(name) + "'");
        }
    }
}

TEST_F(WineRegistry, AMissingPrefixFileOrKeyCannotBeOpened) {
    // Writing needs user.reg but not the key. Once an empty user.reg exists, reading still fails
    // while opening for writing succeeds, because a commit can create the key.
    EXPECT_FALSE(open().has_value());  // a prefix folder without user.reg
    EXPECT_FALSE(WineRegistryWriter::openForWriting(qs(prefix()), kConfig).has_value());
    writeFile(userRegFile(), userReg(""));
    EXPECT_FALSE(open().has_value());  // no such key
    EXPECT_TRUE(WineRegistryWriter::openForWriting(qs(prefix()), kConfig).has_value());
    const QString missing = qs(root_.path() / "no-prefix");
    EXPECT_FALSE(WineRegistryKey::openForReading(missing, kConfig).has_value());
    EXPECT_FALSE(WineRegistryWriter::openForWriting(missing, kConfig).has_value());
}

TEST_F(WineRegistry, ASaveChangesOnlyTheKeysLinesAndItsTimeStamps) {
    writeUserReg(test::kConfigKeyHeader +
                 "\"ID\"=\"old\"\n"
                 "\"Notes\"=hex:01,02,\\\n"
                 "  03,04\n"
                 "\"SoundOnOff\"=hex(4):01,00,00,00\n");
    // Owner-only permissions set before the save must still be exactly owner read and write
    // afterwards.
    fs::permissions(userRegFile(), fs::perms::owner_read | fs::perms::owner_write);
    save(environment());
    EXPECT_EQ(fs::status(userRegFile()).permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
    const std::string written = readFile(userRegFile());
    // The text before and after the key must be unchanged, so only the key's block between
    // kUserRegBefore and kUserRegAfter may differ.
    ASSERT_EQ(written.substr(0, test::kUserRegBefore.size()), test::kUserRegBefore);
    ASSERT_GE(written.size(), test::kUserRegAfter.size());
    ASSERT_EQ(written.substr(written.size() - test::kUserRegAfter.size()), test::kUserRegAfter);
    const QString key = QString::fromStdString(
        written.substr(test::kUserRegBefore.size(),
                       written.size() - test::kUserRegBefore.size() - test::kUserRegAfter.size()));
    // The key line must end in a decimal number and #time in a hex number. ID is rewritten with
    // escapes, Notes keeps its continued hex lines as they were, Resolution is added, and
    // SoundOnOff changes from hex(4) to a dword, with the values in name order.
    const QRegularExpression expected(
        QStringLiteral("^\\[Software\\\\\\\\Webzen\\\\\\\\Mu\\\\\\\\Config\\] (\\d+)\n"
                       "#time=([0-9a-f]+)\n"
                       "\"ID\"=\"new \\\\\"one\\\\\"\\\\\\\\\"\n"
                       "\"Notes\"=hex:01,02,\\\\\n"
                       "  03,04\n"
                       "\"Resolution\"=dword:00000006\n"
                       "\"SoundOnOff\"=dword:00000000\n$"));
    const QRegularExpressionMatch match = expected.match(key);
    ASSERT_TRUE(match.hasMatch()) << key.toStdString();
    // Seconds since 1970 on the key's line and the same moment in 100 ns ticks since 1601.
    const qint64 seconds = match.captured(1).toLongLong();
    const qint64 ticks = static_cast<qint64>(match.captured(2).toULongLong(nullptr, 16));
    EXPECT_NEAR(static_cast<double>(seconds), QDateTime::currentSecsSinceEpoch(), 60.0);
    // Subtracting the 1970 moment in ticks and dividing by ten million ticks per second must give
    // exactly the key line's seconds, so both stamps record one moment.
    EXPECT_EQ((ticks - 116444736000000000LL) / 10000000, seconds);
    EXPECT_FALSE(fs::exists(prefix() / "regedit-input.reg"));  // no server: Wine not called
}

TEST_F(WineRegistry, AMissingKeyIsCreatedWhereWineKeepsIt) {
    // With no Config key in the file, the save must insert its block between kUserRegBefore and
    // kUserRegAfter.
    writeUserReg("");
    save(environment());
    const std::string written = readFile(userRegFile());
    ASSERT_EQ(written.substr(0, test::kUserRegBefore.size()), test::kUserRegBefore);
    ASSERT_EQ(written.substr(written.size() - test::kUserRegAfter.size()), test::kUserRegAfter);
    EXPECT_TRUE(QRegularExpression(
                    QStringLiteral("^\\[Software\\\\\\\\Webzen\\\\\\\\Mu\\\\\\\\Config\\] "
                                   "\\d+\n#time=[0-9a-f]+\n\"ID\"=\"new \\\\\"one\\\\\"\\\\\\\\\"\n"
                                   "\"Resolution\"=dword:00000006\n"
                                   "\"SoundOnOff\"=dword:00000000\n$"))
                    .match(QString::fromStdString(written.substr(
                        test::kUserRegBefore.size(),
                        written.size() - test::kUserRegBefore.size() - test::kUserRegAfter.size())))
                    .hasMatch())
        << written;

    // A file whose keys all sort before it gets the key at its end, after a blank line.
    writeFile(userRegFile(), test::kUserRegBefore.substr(0, test::kUserRegBefore.size() - 1));
    // The file given is kUserRegBefore without its final character. The save must restore that
    // character before the new key's "[" header, and the key must read back.
    save(environment());
    const auto key = open();
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->readInteger(QStringLiteral("Resolution")), 6u);
    EXPECT_EQ(readFile(userRegFile()).substr(0, test::kUserRegBefore.size() + 1),
              test::kUserRegBefore + "[");
}

// Texts that need Wine's escapes come back as they were written.
TEST_F(WineRegistry, TextsRoundTripThroughWinesEscapes) {
    writeUserReg("");
    // The texts are an empty string, brackets with quotes and a backslash, accented and CJK
    // letters, and control characters including 0x01 and 0x7f. Each is written through a fresh
    // writer and read back.
    const QString texts[] = {QString(), QStringLiteral("[a]\"b\"\\c"),
                             QStringLiteral(u"José Ünal café 中文"),
                             QStringLiteral("line\r\nbreak\ttab\x01") + QChar(0x7f) + "9"};
    for (const QString& text : texts) {
        auto writer = WineRegistryWriter::openForWriting(qs(prefix()), kConfig);
        ASSERT_TRUE(writer.has_value());
        writer->writeString(QStringLiteral("ID"), text);
        writer->commit();
        EXPECT_EQ(open()->readString(QStringLiteral("ID")), text);
    }
    // In the file, CR, LF and tab keep their letter escapes, 0x01 is written as \1, and 0x7f as
    // the four-digit \x007f. The following 9 still reads back as its own character.
    EXPECT_NE(readFile(userRegFile()).find("\"ID\"=\"line\\r\\nbreak\\ttab\\1\\x007f9\"\n"),
              std::string::npos);
}

TEST_F(WineRegistry, WhileAWineServerRunsTheValuesGoThroughWine) {
    writeUserReg(test::kConfigKeyHeader + "\"ID\"=\"old\"\n");
    const std::string before = readFile(userRegFile());
    // No helper holds the lock yet, so no server counts as running. Each scope below starts one,
    // and the state must return to not running once it ends.
    EXPECT_FALSE(wineServerRunning(qs(prefix())));
    {
        WineServerStandIn server(prefix());
        ASSERT_TRUE(server.ready());
        EXPECT_TRUE(wineServerRunning(qs(prefix())));
        EXPECT_FALSE(wineServerRunning(qs(root_.path())));  // another folder, another server

        // With a server running, the save goes through the script's regedit, and user.reg must
        // stay byte-for-byte as it was.
        save(environment());
        EXPECT_EQ(readFile(userRegFile()), before);  // the server owns the file now
        const std::string regFile = readFile(root_.path() / "regedit-input.reg");
        const QString expected = QStringLiteral(
            "Windows Registry Editor Version 5.00\r\n\r\n"
            "[HKEY_CURRENT_USER\\Software\\Webzen\\Mu\\Config]\r\n"
            "\"ID\"=\"new \\\"one\\\"\\\\\"\r\n"
            "\"SoundOnOff\"=dword:00000000\r\n"
            "\"Resolution\"=dword:00000006\r\n");
        // The .reg input must start with the UTF-16LE byte order mark FF FE. The rest is decoded
        // as UTF-16 code units and compared whole, with CRLF line ends and the values in write
        // order.
        ASSERT_GE(regFile.size(), 2u);
        EXPECT_EQ(regFile.substr(0, 2), "\xff\xfe");
        EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(regFile.data() + 2),
                                     static_cast<qsizetype>((regFile.size() - 2) / 2)),
                  expected);

        // A text with line breaks travels as hex: it cannot add lines of its own to the .reg file.
        {
            // This save replaces regedit-input.reg, so the file read next holds only this save's
            // input.
            auto key = WineRegistryWriter::openForWriting(qs(prefix()), kConfig, environment());
            ASSERT_TRUE(key.has_value());
            key->writeString(QStringLiteral("ID"), QStringLiteral("a\r\n\"Evil\"=dword:1"));
            key->commit();
        }
        const std::string evil = readFile(root_.path() / "regedit-input.reg");
        const QString evilText =
            QString::fromUtf16(reinterpret_cast<const char16_t*>(evil.data() + 2),
                               static_cast<qsizetype>((evil.size() - 2) / 2));
        // hex(1) data is the text's UTF-16LE code units, two bytes per character: 'a' becomes
        // 61,00 and CR LF becomes 0d,00,0a,00. The expected text stops partway through the data.
        EXPECT_TRUE(evilText.contains(
            QStringLiteral("\r\n\"ID\"=hex(1):61,00,0d,00,0a,00,22,00,45,00,76,00,69,00,6c,00,")))
            << evilText.toStdString();
        EXPECT_FALSE(evilText.contains(QStringLiteral("\n\"Evil\"")));

        // Wine failing, or ending well without storing the values, is an error that names the
        // values; the file stays as it was.
        writeFile(root_.path() / "held.reg", "");
        // Each failing save must throw RegistryError whose message starts by listing the three
        // value names in write order, and user.reg must still equal its earlier content
        // afterwards.
        for (const QProcessEnvironment& failing : {environment(1, false), environment(0, false)}) {
            try {
                save(failing);
                ADD_FAILURE() << "a failed regedit went unnoticed";
            } catch (const RegistryError& error) {
                EXPECT_TRUE(QString::fromUtf8(error.what())
                                .startsWith(QStringLiteral(
                                    "Failed to set data for 'ID', 'SoundOnOff', 'Resolution': ")))
                    << error.what();
            }
        }
        EXPECT_EQ(readFile(userRegFile()), before);
    }
    EXPECT_FALSE(wineServerRunning(qs(prefix())));
    {
        // This layout puts the server's folder in the other known place, and wineServerRunning
        // must still find the lock there.
        WineServerStandIn server(prefix(), QStringLiteral("debian"));
        ASSERT_TRUE(server.ready());
        EXPECT_TRUE(wineServerRunning(qs(prefix())));
    }
    EXPECT_FALSE(wineServerRunning(qs(prefix())));
}

}  // namespace
}  // namespace valmora
