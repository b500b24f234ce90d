/*
 * Switches the launcher to a chosen game: chooseGame updates the background, the previous and
 * selected server buttons and their looks, runs applySelection, saves the choice and posts
 * WM_STARTPASS. applySelection also runs alone to refresh the client settings, the news and all
 * three server buttons' pictures from the image pack.
 */
#include "game_choice.h"

#include "image_button.h"
#include "launcher_context.h"
#include "main_form.h"
#include "news_panel.h"
#include "server_choice.h"

#include <QCoreApplication>

namespace valmora {
namespace {

void showLook(TImgBtn* button, const Picture& look) {
    button->UpPict() = look;
    button->DisPict() = look;
    button->showPicture(look);
}

}  // namespace

void chooseGame(TMainForm& form, int game) {
    LauncherContext& context = form.context();
    // The background number is -game - 2: game 0 gives -2, game 2 gives -4.
    context.MainForm->setBackground(-game - 2);
    form.currentGame = game;
    form.previousServerBtn = form.selectedServerBtn;
    form.selectedServerBtn = form.serverButtons[static_cast<std::size_t>(game)];
    // The down picture always holds a button's normal image, the over picture its highlight.
    if (TImgBtn* previous = form.previousServerBtn) {
        showLook(previous, previous->DownPict());
    }
    showLook(form.selectedServerBtn, form.selectedServerBtn->OverPict());
    applySelection(form);
    writeServerChoice(context.launcherFolder, game);
    // Posted rather than sent, so the pass starts from the event loop after this handler has
    // returned.
    QCoreApplication::postEvent(&form, new QEvent(WM_STARTPASS));
}

void applySelection(TMainForm& form) {
    LauncherContext& context = form.context();
    if (isGame(form.currentGame)) {
        context.settingsClientExe =
            context.regionUrls[static_cast<std::size_t>(form.currentGame)].clientExe;
        context.savedTimestamp =
            loadGameTimestamp(context.launcherFolder, context.settingsClientExe);
    }
    showGameNews(form);
    for (int game = 0; game < kGameCount; ++game) {
        TImgBtn* button = form.serverButtons[static_cast<std::size_t>(game)];
        // Each game has two consecutive images from offset 56 in the language's block, normal then
        // highlighted: game 1 uses 58 and 59.
        const int normal = form.languageBase + 56 + 2 * game;
        PngImage look;
        if (game != form.currentGame) {
            form.imagePack.GetImage(normal, look);
            button->showPicture(look);
            continue;
        }
        form.imagePack.GetImage(normal + 1, look);
        button->showPicture(look);
        form.selectedServerBtn = button;
        // The Settings button is enabled only while game 1 is the chosen one; with no game chosen
        // this line never runs and the button keeps its state.
        form.controls().SettingsBtn->SetEnabled(game == 1);
    }
}

}  // namespace valmora
