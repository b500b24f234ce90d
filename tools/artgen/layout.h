#pragma once

#include <QRect>

namespace artgen {

// The main window: 1050 × 660 with the skin's panel inside a soft edge.
constexpr int kWindowWidth = 1050;
constexpr int kWindowHeight = 660;
constexpr QRect kPanel(30, 44, 990, 580);

// Where the main window's controls sit, in window pixels.
constexpr QRect kServerButtons[3] = {QRect(50, 155, 181, 55), QRect(50, 214, 181, 55),
                                     QRect(50, 273, 181, 55)};
constexpr QRect kNewsPanel(244, 394, 720, 99);
constexpr QRect kTotalProgress(241, 535, 488, 24);
constexpr QRect kStartButton(730, 494, 255, 106);
constexpr QRect kFullCheckButton(693, 559, 15, 16);
constexpr QRect kPauseButton(712, 559, 15, 16);
constexpr QRect kStatusLine(245, 559, 442, 19);
constexpr QRect kSpeedLabel(245, 521, 86, 16);
constexpr QRect kAmountLabel(569, 521, 156, 16);
constexpr QRect kCloseButton(964, 69, 16, 17);
constexpr QRect kMinimiseButton(935, 69, 16, 17);
constexpr QRect kSettingsButton(907, 69, 16, 17);
constexpr QRect kWebsiteButton(245, 80, 53, 14);
constexpr QRect kAccountButton(315, 80, 61, 14);
constexpr QRect kDonateButton(395, 80, 52, 14);
constexpr QRect kDiscordButton(77, 558, 19, 16);
constexpr QRect kFacebookButton(102, 558, 15, 16);
constexpr QRect kInstagramButton(123, 558, 15, 16);
constexpr QRect kTwitchButton(144, 558, 16, 16);
constexpr QRect kYouTubeButton(166, 558, 20, 16);

// The settings window's panel and controls.
constexpr QRect kSettingsPanel(622, 88, 376, 310);
constexpr QRect kSettingsSave(695, 328, 203, 52);
constexpr QRect kSettingsClose(964, 104, 16, 17);

// The colour of the bar's trough; the skins leave exactly this colour around the bars.
constexpr unsigned kTroughRgb = 0x0d0b0a;

}  // namespace artgen
