#pragma once

#include <QWidget>

#include <vector>

class QLabel;

namespace valmora {

class PngImage;
class TImgBtn;
class TALProgressBar;
class SkinPicture;

// The controls of the main window's foreground layer, in creation order (later ones lie above
// earlier ones).
struct MainControls {
    SkinPicture* background = nullptr;
    TALProgressBar* file_progress = nullptr;
    TImgBtn* CloseBtn = nullptr;
    TALProgressBar* total_progress = nullptr;
    TImgBtn* MinBtn = nullptr;
    TImgBtn* TwitchBtn = nullptr;
    TImgBtn* YouTubeBtn = nullptr;
    QLabel* downloadStatus = nullptr;
    TImgBtn* StartBtn = nullptr;
    TImgBtn* FullCheckBtn = nullptr;
    QLabel* lblStatus = nullptr;
    TImgBtn* engBtn = nullptr;
    TImgBtn* secondlangBtn = nullptr;
    QLabel* speedStatus = nullptr;
    QLabel* fileProgress = nullptr;
    QLabel* totalProgress = nullptr;
    TImgBtn* WebsiteBtn = nullptr;
    TImgBtn* AccountBtn = nullptr;
    TImgBtn* DiscordBtn = nullptr;
    TImgBtn* FacebookBtn = nullptr;
    TImgBtn* InstagramBtn = nullptr;
    TImgBtn* SettingsBtn = nullptr;
    TImgBtn* DonateBtn = nullptr;
    TImgBtn* ServerBtn_1 = nullptr;
    TImgBtn* ServerBtn_2 = nullptr;
    TImgBtn* ServerBtn_3 = nullptr;
    TImgBtn* PauseBtn = nullptr;
    TImgBtn* ClientBtn = nullptr;
    QWidget* Panel1 = nullptr;

    // Every control above, in creation order.
    std::vector<QWidget*> inCreationOrder;
};

// Creates the main window's controls on `form` at their places, with their own pictures, fonts
// and initial states. Pictures that come from the image pack are set later, by the language.
MainControls createMainControls(QWidget* form);

// A picture stored with the windows' layouts (":/pictures/NAME.png"); they are built into the
// launcher, so a missing one throws.
PngImage layoutPicture(const QString& name);

// A control's tag: the language base of a language button, 1 on every label and progress bar
// (drag areas), the language text the status line shows.
int tag(const QWidget* control);
void setTag(QWidget* control, int value);

}  // namespace valmora
