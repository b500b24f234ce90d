#pragma once

#include <QString>

namespace valmora {

class TMainForm;
class TImgBtn;

// Loads the texts of the form's language (its languageBase) and applies them everywhere: the
// status line (translated again by its tag, with `argument` after a prefix text), the labels'
// font face, the progress captions, the settings window's labels, the button pictures that
// carry text, and the chosen game's selection.
void applyLanguage(TMainForm& form, const QString& argument);

// A language button was clicked: switches to the language whose base is the button's tag,
// keeping what follows a prefix text in the status line. Refused (returns false) while a pass
// runs, because the pass reads the texts of the language it started with.
bool switchLanguage(TMainForm& form, const TImgBtn& button);

}  // namespace valmora
