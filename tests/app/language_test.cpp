// The interface language: the status line translated by its tag, the pictures that carry text.

#include "image_button.h"
#include "interface_language.h"
#include "launcher_fixture.h"
#include "settings_form.h"

#include <QLabel>

namespace valmora::test {
namespace {

class LanguageTest : public LauncherFixture {
  protected:
    // The tag is set before the text, and a later language switch translates the status line by
    // that tag: the cases below show tag -4 keeping the path after a translated prefix, tag 7
    // replacing the whole sentence and tag 0 leaving the text alone.
    void showStatus(int statusTag, const QString& text) {
        setTag(controls().lblStatus, statusTag);
        controls().lblStatus->setText(text);
    }
    void switchTo(TImgBtn* button) { controller().languageBtnClick(*button); }
};

TEST_F(LanguageTest, TheStatusLineIsTranslatedByItsTag) {
    rememberGame("1\r\n");
    start();
    // The pass must have ended first, because a switch is refused while a pass runs (see the last
    // test).
    ASSERT_TRUE(waitForPassEnd());
    struct Case {
        int tag;
        QString english;
        QString portuguese;
    } const cases[] = {
        {-4, QStringLiteral("Downloading MU Valmora\\Data\\Item.bmd"),
         QStringLiteral("Baixando MU Valmora\\Data\\Item.bmd")},
        {7, QStringLiteral("All files are up to date, You may start the game"),
         QString::fromUtf8("Todos os arquivos estão atualizados, pode iniciar o jogo.")},
        {0, QStringLiteral("MU Valmora\\Main.exe"), QStringLiteral("MU Valmora\\Main.exe")},
    };
    // Each case goes to the second language and back, so the English text must survive a round
    // trip unchanged.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        showStatus(c.tag, c.english);
        switchTo(controls().secondlangBtn);
        EXPECT_EQ(controls().lblStatus->text(), c.portuguese);
        switchTo(controls().engBtn);
        EXPECT_EQ(controls().lblStatus->text(), c.english);
    }
}

TEST_F(LanguageTest, SwitchingLoadsThePicturesWithTextAndTheSettingsLabels) {
    rememberGame("1\r\n");
    start();
    ASSERT_TRUE(waitForPassEnd());
    switchTo(controls().secondlangBtn);
    EXPECT_EQ(form().languageBase, 100);
    EXPECT_EQ(*controls().StartBtn->UpPict().png(), packImage(154));
    EXPECT_EQ(*controls().StartBtn->DisPict().png(), packImage(153));
    EXPECT_EQ(*controls().StartBtn->picture().png(), packImage(154));  // enabled after the pass
    EXPECT_EQ(*controls().ServerBtn_2->picture().png(), packImage(159));
    EXPECT_EQ(*controls().ServerBtn_1->picture().png(), packImage(156));
    EXPECT_EQ(*controls().PauseBtn->UpPict().png(), packImage(162));
    EXPECT_EQ(controls().fileProgress->text(), QStringLiteral("File Progress"));
    EXPECT_EQ(context.SettingsFormFG->textLabels()[2]->text(), QStringLiteral("Account ID:"));
    EXPECT_EQ(form().languageStrings.value(6),
              QString::fromUtf8("Transferência completa, pode iniciar o jogo."));

    // The button of the current language changes nothing.
    showStatus(-4, QStringLiteral("Baixando x"));
    // The second language is already current, so the status line is not translated again and keeps
    // its text even though its tag is -4.
    switchTo(controls().secondlangBtn);
    EXPECT_EQ(controls().lblStatus->text(), QStringLiteral("Baixando x"));
}

TEST_F(LanguageTest, ASwitchIsRefusedWhileAPassRuns) {
    addSlowFile();
    rememberGame("1\r\n");
    start();
    // addSlowFile keeps the pass running, and a shown Pause button marks that it is under way.
    ASSERT_TRUE(waitFor([this] { return !controls().PauseBtn->isHidden(); }));
    EXPECT_FALSE(switchLanguage(form(), *controls().secondlangBtn));
    EXPECT_EQ(form().languageBase, 0);
    click(controls().PauseBtn);
    EXPECT_TRUE(switchLanguage(form(), *controls().secondlangBtn));
    EXPECT_EQ(form().languageBase, 100);
    EXPECT_EQ(controls().lblStatus->text(), QStringLiteral("Download pasued"));
}

}  // namespace
}  // namespace valmora::test
