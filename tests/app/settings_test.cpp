// The MU Online settings window over a Wine prefix's "user.reg": what it reads, what Save writes
// into the registry and the client's launcher option file, its messages and its check boxes.

#include "image_button.h"
#include "launcher_fixture.h"
#include "settings_form.h"
#include "skin_layers.h"
#include "wine_prefix.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace valmora::test {
namespace {

namespace fs = std::filesystem;

// Neither Resolution nor ColorDepth is set here, so no resolution entry and no depth box start
// selected.
const std::string kDefaults =
    "\"ID\"=\"player7\"\n"
    "\"MusicOnOff\"=dword:00000001\n"
    "\"SoundOnOff\"=dword:00000001\n"
    "\"WindowMode\"=dword:00000000\n";

class SettingsTest : public LauncherFixture {
  protected:
    // Runs after the base constructor and overrides its WINEPREFIX with a prefix folder that does
    // exist; the base destructor still unsets the variable.
    SettingsTest() {
        fs::create_directories(prefix());
        qputenv("WINEPREFIX", QByteArray::fromStdString(prefix().string()));
    }

    fs::path prefix() const { return root.path() / "prefix"; }
    fs::path userRegFile() const { return prefix() / "user.reg"; }
    fs::path optionFile() const { return muClient() / "Data" / "LauncherOption.if"; }
    void writeConfig(const std::string& values) const {
        writeFile(userRegFile(), userReg(kConfigKeyHeader + values));
    }
    // The lines of the game client's key after a save, without its header and time stamp.
    std::string configValues() const {
        const std::string text = readFile(userRegFile());
        // The .reg format doubles each backslash, so the key's header is searched with doubled
        // backslashes.
        const std::size_t header = text.find("[Software\\\\Webzen\\\\Mu\\\\Config]");
        // Starts at the first line that begins with a quote after the header, which skips the time
        // stamp line.
        const std::size_t values = text.find("\n\"", header) + 1;
        // Stops at the first blank line; the +1 keeps the last value's newline.
        return text.substr(values, text.find("\n\n", values) + 1 - values);
    }

    // Starts with MU Online chosen, lets its update end and opens the settings window.
    void openSettings() {
        rememberGame("1\r\n");
        start();
        ASSERT_TRUE(waitForPassEnd());
        click(controls().SettingsBtn);
        ASSERT_TRUE(settings().isVisible());
    }
    TSettingsForm& settings() const { return *context.SettingsFormFG; }
    // Both settings layers are shown and both main layers are disabled.
    bool windowOpen() const {
        return context.SettingsForm->isVisible() && settings().isVisible() &&
               !background().layerEnabled() && !form().layerEnabled();
    }
    bool windowClosed() const {
        return context.SettingsForm->isHidden() && settings().isHidden() &&
               background().layerEnabled() && form().layerEnabled();
    }
};

TEST_F(SettingsTest, ReadsTheClientsKeyAndSaveWritesItBackWithTheOptionFile) {
    writeConfig(
        "\"ColorDepth\"=dword:00000020\n"
        "\"ID\"=\"J\\x00f6rg \\\"7\\\"\"\n"
        "\"MusicOnOff\"=dword:00000001\n"
        "\"Resolution\"=dword:00000006\n"
        "\"SoundOnOff\"=dword:00000002\n"
        "\"WindowMode\"=dword:00000001\n");
    openSettings();
    TSettingsForm& s = settings();
    // The registry's escape \x00f6 is read as ö, and escaped quotes come back as plain quotes.
    EXPECT_EQ(s.EditID->text(), QStringLiteral(u"Jörg \"7\""));
    EXPECT_EQ(s.ResComboBox->currentText(), QStringLiteral("1600x900"));
    EXPECT_FALSE(s.CheckBoxSFx->isChecked());  // 2 is not 1
    EXPECT_TRUE(s.CheckBoxBgM->isChecked());
    EXPECT_TRUE(s.CheckBoxWM->isChecked());
    // A depth of 0x20 checks the 32-bit box.
    EXPECT_FALSE(s.CheckBoxMinC->isChecked());  // any depth but 0 is 32-bit
    EXPECT_TRUE(s.CheckBoxMaxC->isChecked());

    click(s.SaveBtn);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(windowClosed());
    // After the save, ColorDepth is 1 for the 32-bit box, SoundOnOff is 0 for the unchecked box,
    // and ö is written back as \xf6.
    EXPECT_EQ(configValues(),
              "\"ColorDepth\"=dword:00000001\n"
              "\"ID\"=\"J\\xf6rg \\\"7\\\"\"\n"
              "\"MusicOnOff\"=dword:00000001\n"
              "\"Resolution\"=dword:00000006\n"
              "\"SoundOnOff\"=dword:00000000\n"
              "\"WindowMode\"=dword:00000001\n");
    const std::string written = readFile(userRegFile());
    EXPECT_EQ(written.substr(0, kUserRegBefore.size()), kUserRegBefore);
    EXPECT_EQ(written.substr(written.size() - kUserRegAfter.size()), kUserRegAfter);
    // DevModeIndex is the resolution entry (6), and the ID is written in UTF-8, so ö becomes the
    // two bytes C3 B6.
    EXPECT_EQ(readFile(optionFile()), "DevModeIndex:6\r\nWindowMode:1\r\nID:J\xc3\xb6rg \"7\"\r\n");
}

// The option file holds exactly three CR LF lines; the 16-bit box writes depth 0.
TEST_F(SettingsTest, TheOptionFileAndTheValuesFollowTheControls) {
    writeConfig(kDefaults);
    openSettings();
    TSettingsForm& s = settings();
    struct Case {
        QString id;
        bool windowMode;
        int entry;
        std::string file;
        std::size_t bytes;
        std::string idValue;
    };
    // The byte counts follow the three lines: 16 for "DevModeIndex:1\r\n", 14 for
    // "WindowMode:1\r\n" and 12 for "ID:player1\r\n" give 42; with "ID:\r\n" (5 bytes) the second
    // case gives 35.
    const Case cases[] = {
        {QStringLiteral("player1"), true, 1, "DevModeIndex:1\r\nWindowMode:1\r\nID:player1\r\n", 42,
         "\"ID\"=\"player1\"\n"},
        {QString(), false, 8, "DevModeIndex:8\r\nWindowMode:0\r\nID:\r\n", 35, "\"ID\"=\"\"\n"},
    };
    for (const Case& c : cases) {
        // Each save closes the window, so every round opens it again before changing the controls.
        click(controls().SettingsBtn);
        s.EditID->setText(c.id);
        s.CheckBoxWM->setChecked(c.windowMode);
        s.ResComboBox->setCurrentIndex(c.entry);
        // Clicks the 16-bit box only when it is unchecked, because clicking it while it is checked
        // moves the check to the 32-bit box (see the colour depth test).
        if (!s.CheckBoxMinC->isChecked()) {
            click(s.CheckBoxMinC);
        }
        click(s.SaveBtn);
        EXPECT_EQ(readFile(optionFile()), c.file);
        EXPECT_EQ(readFile(optionFile()).size(), c.bytes);
        EXPECT_NE(configValues().find(c.idValue), std::string::npos) << configValues();
        EXPECT_NE(configValues().find("\"ColorDepth\"=dword:00000000\n"), std::string::npos);
        // Both entries are below 10, so a single hex digit after seven zeros spells the whole
        // dword.
        EXPECT_NE(configValues().find("\"Resolution\"=dword:0000000" + std::to_string(c.entry)),
                  std::string::npos);
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
}

// A resolution number outside the table (9, -1) selects nothing, and a save then writes nothing.
class UnknownResolutionTest : public SettingsTest,
                              public ::testing::WithParamInterface<const char*> {};

TEST_P(UnknownResolutionTest, SelectsNothingAndASaveSaysSoClosesAndWritesNothing) {
    writeConfig(kDefaults + "\"Resolution\"=dword:" + GetParam() + "\n");
    const std::string before = readFile(userRegFile());
    openSettings();
    EXPECT_EQ(settings().ResComboBox->currentIndex(), -1);
    click(settings().SaveBtn);
    // The box has an empty caption, so the recorded message starts with ": ".
    EXPECT_EQ(messages, QStringList{QStringLiteral(
                            ": No settings registry. Please run game client at least once.")});
    EXPECT_TRUE(windowClosed());
    EXPECT_EQ(readFile(userRegFile()), before);
    EXPECT_FALSE(fs::exists(optionFile()));
}

// "ffffffff" is -1 read as a signed 32-bit value.
INSTANTIATE_TEST_SUITE_P(Numbers, UnknownResolutionTest, ::testing::Values("00000009", "ffffffff"));

TEST_F(SettingsTest, WithoutAPrefixTheControlsStayEmptyAndSaveCannotOpenTheKey) {
    // Removes the prefix that the constructor created, so the window finds no user.reg to read.
    fs::remove_all(prefix());
    openSettings();
    TSettingsForm& s = settings();
    EXPECT_TRUE(messages.isEmpty());  // nothing to read is no error
    EXPECT_EQ(s.EditID->text(), QString());
    EXPECT_EQ(s.ResComboBox->currentIndex(), -1);
    for (const QCheckBox* box :
         {s.CheckBoxWM, s.CheckBoxMinC, s.CheckBoxMaxC, s.CheckBoxSFx, s.CheckBoxBgM}) {
        EXPECT_FALSE(box->isChecked()) << box->objectName().toStdString();
    }
    // An entry is chosen so that the save reaches the registry and fails only when it opens the
    // key.
    s.ResComboBox->setCurrentIndex(2);
    click(s.SaveBtn);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Error: Failed to open key!")});
    EXPECT_TRUE(windowClosed());
    // The failed save creates neither the prefix nor the option file.
    EXPECT_FALSE(fs::exists(prefix()));
    EXPECT_FALSE(fs::exists(optionFile()));
}

// CheckBoxBgM stays unchecked even though MusicOnOff comes before SoundOnOff in the file, so
// values are read in the window's own order and the reading stops at the first value of the wrong
// type.
TEST_F(SettingsTest, AValueOfAnotherTypeIsShownAndEndsTheReading) {
    writeConfig(
        "\"ID\"=\"player7\"\n"
        "\"MusicOnOff\"=dword:00000001\n"
        "\"SoundOnOff\"=hex:01,00,00,00\n");
    openSettings();
    EXPECT_EQ(messages,
              QStringList{QStringLiteral("Valmora Games: Invalid data type for 'SoundOnOff'")});
    EXPECT_EQ(settings().EditID->text(), QStringLiteral("player7"));  // read before it
    EXPECT_FALSE(settings().CheckBoxBgM->isChecked());                // after it: not read
}

// The registry is written first; an option file that cannot be created is shown by name and the
// window stays open.
TEST_F(SettingsTest, AnOptionFileThatCannotBeCreatedIsShownAndTheWindowStaysOpen) {
    writeConfig(kDefaults + "\"Resolution\"=dword:00000003\n");
    openSettings();
    // Removing the client's Data folder makes creating the option file fail after the registry has
    // been written.
    fs::remove_all(muClient() / "Data");
    settings().EditID->setText(QStringLiteral("renamed"));
    click(settings().SaveBtn);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(
        messages.front().startsWith(QStringLiteral("Valmora Games: Cannot create file \"")));
    EXPECT_TRUE(messages.front().contains(QStringLiteral("LauncherOption.if")));
    EXPECT_NE(configValues().find("\"ID\"=\"renamed\"\n"), std::string::npos);
    EXPECT_TRUE(windowOpen());
    click(settings().CloseBtn);
    EXPECT_TRUE(windowClosed());
}

TEST_F(SettingsTest, TheColourDepthBoxesLeaveExactlyOneCheckedAfterAClick) {
    writeConfig(kDefaults);
    openSettings();
    QCheckBox* min = settings().CheckBoxMinC;
    QCheckBox* max = settings().CheckBoxMaxC;
    ASSERT_FALSE(min->isChecked() || max->isChecked());  // no depth read
    const std::pair<QCheckBox*, const char*> clicks[] = {
        {min, "10"}, {min, "01"}, {max, "10"}, {max, "01"}, {min, "10"}};
    for (const auto& [box, expected] : clicks) {
        click(box);
        EXPECT_EQ(std::string(min->isChecked() ? "1" : "0") + (max->isChecked() ? "1" : "0"),
                  expected);
    }
}

// Reopening shows what the player left, saved or not; the registry is read once.
TEST_F(SettingsTest, ReopeningShowsTheValuesAsThePlayerLeftThem) {
    writeConfig(kDefaults + "\"Resolution\"=dword:00000002\n");
    openSettings();
    settings().EditID->setText(QStringLiteral("unsaved"));
    click(settings().CloseBtn);
    EXPECT_TRUE(windowClosed());
    // The registry now holds entry 4, but the window shows entry 2's "1024x768", because it is not
    // read again on reopening.
    writeConfig(kDefaults + "\"Resolution\"=dword:00000004\n");
    click(controls().SettingsBtn);
    EXPECT_TRUE(windowOpen());
    EXPECT_EQ(settings().EditID->text(), QStringLiteral("unsaved"));
    EXPECT_EQ(settings().ResComboBox->currentText(), QStringLiteral("1024x768"));
}

// The foreground is shaped to its controls: the panel around them belongs to the layers below.
TEST_F(SettingsTest, TheForegroundIsShapedToItsControls) {
    writeConfig(kDefaults);
    openSettings();
    const QRegion shape = settings().mask();
    // The centre of every control, in the order of creation, lies inside the shape.
    for (const QWidget* control : settings().inCreationOrder) {
        EXPECT_TRUE(shape.contains(control->geometry().center()))
            << control->objectName().toStdString();
    }
    for (const QPoint outside : {QPoint(10, 10), QPoint(630, 110), QPoint(700, 390)}) {
        EXPECT_FALSE(shape.contains(outside)) << outside.x() << "," << outside.y();
    }
    // The Save button's picture is rounded: its clear corners are no part of the shape.
    const TImgBtn& save = *settings().SaveBtn;
    // The Save button's clear pixels are in the button's coordinates, so they are moved by its
    // position into the window's coordinates.
    const QRegion clear = transparentPixels(save).translated(save.pos());
    ASSERT_FALSE(clear.isEmpty());
    EXPECT_FALSE(shape.intersects(clear));
}

}  // namespace
}  // namespace valmora::test
