/*
 * Applies a language to the main form. applyLanguage loads the block at the form's languageBase,
 * translates the status line again by its tag, sets the labels' face from entry 0, fills the
 * progress and settings captions, reloads every button picture that depends on the language and
 * applies the game selection again. switchLanguage wraps it: nothing happens for the current
 * language, it is refused while a pass runs, and the variable tail of the status line is carried
 * over.
 */
#include "interface_language.h"

#include "game_choice.h"
#include "image_button.h"
#include "language_texts.h"
#include "launcher_context.h"
#include "main_controller.h"
#include "main_form.h"
#include "settings_form.h"

#include <QLabel>

namespace valmora {
namespace {

// The status line's text for tag `statusTag`: text k for k > 0, text −k and the argument for
// k < 0.
QString statusLineText(const QStringList& texts, int statusTag, const QString& argument) {
    return statusTag > 0 ? languageText(texts, statusTag)
                         : languageText(texts, -statusTag) + argument;
}

void setFace(QWidget* label, const QString& face) {
    QFont font = label->font();
    font.setFamily(face);
    label->setFont(font);
}

PngImage image(const TMainForm& form, int offset) {
    PngImage picture;
    // Image numbers are relative to the language's base, so one offset picks the same picture in
    // each language's set.
    form.imagePack.GetImage(form.languageBase + offset, picture);
    return picture;
}

// Disabled, up/down and over pictures from three consecutive images, as Start and Full check
// carry them; the shown picture follows the button's state.
void applyButtonImages(const TMainForm& form, TImgBtn* button, int firstOffset) {
    const PngImage disabled = image(form, firstOffset);
    button->DisPict() = disabled;
    if (!button->Enabled()) {
        button->showPicture(disabled);
    }
    const PngImage up = image(form, firstOffset + 1);
    button->UpPict() = up;
    button->DownPict() = up;
    if (button->Enabled()) {
        button->showPicture(up);
    }
    button->OverPict() = image(form, firstOffset + 2);
    if (button->FramesCount() > 1) {
        // Strips are cut into frames again on the next tick, so the new language plays.
        button->SetFramesCount(button->FramesCount());
    }
}

// A server button's normal and highlighted images; the chosen game's button shows its highlight
// in every state.
void applyServerImages(const TMainForm& form, TImgBtn* button, int normalOffset, bool chosen) {
    const PngImage normal = image(form, normalOffset);
    button->DisPict() = normal;
    button->UpPict() = normal;
    button->DownPict() = normal;
    button->showPicture(normal);
    const PngImage highlighted = image(form, normalOffset + 1);
    button->OverPict() = highlighted;
    // Over keeps the highlight either way; a chosen button also gets it as up and disabled picture
    // while down stays normal, which chooseGame uses to restore a button that loses the choice.
    if (chosen) {
        button->showPicture(highlighted);
        button->UpPict() = highlighted;
        button->DisPict() = highlighted;
    }
}

void applyPauseImages(const TMainForm& form, TImgBtn* button) {
    // Offsets 62 and 63 follow the three server pairs, which take 56 to 61.
    const PngImage normal = image(form, 62);
    button->DisPict() = normal;
    button->UpPict() = normal;
    button->DownPict() = normal;
    button->showPicture(normal);
    button->OverPict() = image(form, 63);
}

void applyButtonPictures(TMainForm& form) {
    MainControls& c = form.controls();
    // Full check takes offsets 50 to 52 and Start 53 to 55, each as disabled, up/down and over.
    applyButtonImages(form, c.FullCheckBtn, 50);
    applyButtonImages(form, c.StartBtn, 53);
    for (int game = 0; game < kGameCount; ++game) {
        applyServerImages(form, form.serverButtons[static_cast<std::size_t>(game)], 56 + 2 * game,
                          form.currentGame == game);
    }
    applyPauseImages(form, c.PauseBtn);
}

}  // namespace

void applyLanguage(TMainForm& form, const QString& argument) {
    MainControls& c = form.controls();
    form.languageStrings = loadLanguageBlock(form.languageBase);
    const QString fontEntry = languageText(form.languageStrings, 0);
    // With no '|' indexOf gives -1 and mid(0) keeps the whole entry as the face; "font|Face" gives
    // "Face".
    const QString face = fontEntry.mid(fontEntry.indexOf(QLatin1Char('|')) + 1);
    TSettingsForm* settings = form.context().SettingsFormFG;

    const int statusTag = tag(c.lblStatus);
    // A tag of 0 leaves the status text and every label's face as they were.
    if (statusTag != 0) {
        c.lblStatus->setText(statusLineText(form.languageStrings, statusTag, argument));
        for (QWidget* label :
             {c.lblStatus, c.downloadStatus, c.speedStatus, c.totalProgress, c.fileProgress}) {
            setFace(label, face);
        }
        if (settings) {
            for (QWidget* label : settings->textLabels()) {
                setFace(label, face);
            }
        }
    }
    c.fileProgress->setText(languageText(form.languageStrings, 11));
    c.totalProgress->setText(languageText(form.languageStrings, 12));
    if (settings) {
        // Texts 20 to 28 are the settings window's nine labels.
        settings->setLabelTexts(form.languageStrings.mid(20, 9));
    }
    applyButtonPictures(form);
    // Runs after the pictures are reloaded, so the server buttons end with the new language's
    // images for the chosen game.
    applySelection(form);
}

bool switchLanguage(TMainForm& form, const TImgBtn& button) {
    const int base = tag(&button);
    // Clicking the current language's button succeeds without reloading anything.
    if (base == form.languageBase) {
        return true;
    }
    if (form.controller().passRunning()) {
        return false;
    }
    const MainControls& c = form.controls();
    const int statusTag = tag(c.lblStatus);
    QString argument;
    if (statusTag < 0) {
        // Only negative tags carry an argument: it is whatever follows the old language's prefix
        // text, cut off before that prefix is replaced by the new language's text.
        const QString prefix = languageText(form.languageStrings, -statusTag);
        argument = c.lblStatus->text().mid(prefix.size());
    }
    form.languageBase = base;
    applyLanguage(form, argument);
    return true;
}

}  // namespace valmora
