// valmora-artgen: renders the launcher's artwork.
//
//   valmora-artgen ASSETS_DIR
//
// writes ASSETS_DIR/images/<number>.png (the images of the image pack: window skins −1 … −4 and
// the button pictures 50 … 63 in English, 150 … 163 in Portuguese) and ASSETS_DIR/pictures/*.png
// (the pictures the windows carry themselves: icons, links, progress bars, settings window) and
// ASSETS_DIR/icons/net.valmora.Launcher.png (the launcher's icon on the desktop, 256 × 256).

#include "buttons.h"
#include "icons.h"
#include "layout.h"
#include "paint_kit.h"
#include "skins.h"
#include "themes.h"

#include <QGuiApplication>

#include <cstdio>

namespace {

using namespace artgen;

// base is added to every button picture number; start is the Start caption; lines holds each
// server button's second line, in game order.
struct Language {
    int base;
    QString start;
    QString lines[3];
};

// Writes images/<number>.png: each skin under its theme's imageNumber, then for each language the
// button pictures at base + 50 to base + 63. lookshot reads these same numbers, so both files must
// change together.
void writePackImages(const QString& folder) {
    const auto out = [&folder](int number, const QImage& image) {
        savePng(image, folder + QStringLiteral("/images/%1.png").arg(number));
    };
    for (const Theme* theme :
         {&neutralTheme(), &lineageTheme(), &muTheme(), &perfectWorldTheme()}) {
        std::printf("skin %d\n", theme->imageNumber);
        out(theme->imageNumber, renderWindowSkin(*theme));
    }
    const Language languages[] = {
        {0,
         QStringLiteral("START"),
         {QStringLiteral("Classic fantasy"), QStringLiteral("Dark fantasy"),
          QStringLiteral("Eastern fantasy")}},
        {100,
         QStringLiteral("JOGAR"),
         {QString::fromUtf8("Fantasia clássica"), QStringLiteral("Fantasia sombria"),
          QStringLiteral("Fantasia oriental")}},
    };
    const Theme* games[] = {&lineageTheme(), &muTheme(), &perfectWorldTheme()};
    const QString names[] = {QStringLiteral("Lineage II"), QStringLiteral("MU Online"),
                             QStringLiteral("Perfect World")};
    for (const Language& language : languages) {
        const int b = language.base;
        out(b + 50, fullCheckIcon(Look::disabled));
        out(b + 51, fullCheckIcon(Look::normal));
        out(b + 52, fullCheckIcon(Look::over));
        // The disabled Start button is a single still frame, taken with front().
        out(b + 53, startButtonFrames(language.start, Look::disabled, 1).front());
        // The 60 sweep frames are combined by deltaStrip into one image. lookshot's Start button
        // expects 60 frames, so a different count here needs a matching change there.
        out(b + 54, deltaStrip(startButtonFrames(language.start, Look::normal, 60)));
        out(b + 55, deltaStrip(startButtonFrames(language.start, Look::over, 60)));
        // Each game takes two numbers, even for plain and odd for highlighted: game 0 at 56/57, 1
        // at 58/59, 2 at 60/61. For Portuguese, the highlighted third game is 161.
        for (int game = 0; game < 3; ++game) {
            out(b + 56 + game * 2,
                serverButton(*games[game], names[game], language.lines[game], false));
            out(b + 57 + game * 2,
                serverButton(*games[game], names[game], language.lines[game], true));
        }
        out(b + 62, pauseIcon(Look::normal));
        out(b + 63, pauseIcon(Look::over));
    }
}

// Writes pictures/<name>_<look>.png for the normal, over and down looks, with sizes taken from the
// layout rectangles so each image fills its control's box. Only settings also gets a disabled
// picture, which lookshot loads as settings_disabled.
void writePictures(const QString& folder) {
    const auto out = [&folder](const QString& name, const QImage& image) {
        savePng(image, folder + QStringLiteral("/pictures/") + name + QStringLiteral(".png"));
    };
    struct Named {
        const char* name;
        Look look;
    };
    const Named looks[] = {{"normal", Look::normal}, {"over", Look::over}, {"down", Look::down}};
    struct IconKind {
        const char* name;
        Glyph glyph;
        QSize size;
    };
    for (const IconKind& kind : {IconKind{"close", Glyph::close, kCloseButton.size()},
                                 IconKind{"minimise", Glyph::minimise, kMinimiseButton.size()},
                                 IconKind{"settings", Glyph::settings, kSettingsButton.size()},
                                 IconKind{"discord", Glyph::discord, kDiscordButton.size()},
                                 IconKind{"facebook", Glyph::facebook, kFacebookButton.size()},
                                 IconKind{"instagram", Glyph::instagram, kInstagramButton.size()},
                                 IconKind{"twitch", Glyph::twitch, kTwitchButton.size()},
                                 IconKind{"youtube", Glyph::youtube, kYouTubeButton.size()}}) {
        for (const Named& look : looks) {
            out(QStringLiteral("%1_%2").arg(kind.name, look.name),
                icon(kind.glyph, kind.size.width(), kind.size.height(), look.look));
        }
    }
    out(QStringLiteral("settings_disabled"),
        icon(Glyph::settings, kSettingsButton.width(), kSettingsButton.height(), Look::disabled));
    struct LinkKind {
        const char* name;
        const char* text;
        QSize size;
    };
    for (const LinkKind& kind : {LinkKind{"website", "WEBSITE", kWebsiteButton.size()},
                                 LinkKind{"account", "ACCOUNT", kAccountButton.size()},
                                 LinkKind{"donate", "DONATE", kDonateButton.size()}}) {
        for (const Named& look : looks) {
            out(QStringLiteral("%1_%2").arg(kind.name, look.name),
                textLink(QString::fromLatin1(kind.text), kind.size.width(), kind.size.height(),
                         look.look));
        }
    }
    // The total bar's 488 × 24 matches kTotalProgress. The file bar is 553 × 7 and gets no
    // decoration picture.
    out(QStringLiteral("total_progress_background"), barBackground(488, 24));
    out(QStringLiteral("total_progress_bar"), barFill(488, 24));
    out(QStringLiteral("total_progress_peak"), barPeak(64, 24));
    out(QStringLiteral("total_progress_decoration"), barDecoration(488, 24));
    out(QStringLiteral("file_progress_background"), barBackground(553, 7));
    out(QStringLiteral("file_progress_bar"), barFill(553, 7));
    out(QStringLiteral("file_progress_peak"), barPeak(54, 7));
    std::printf("settings window\n");
    out(QStringLiteral("settings_skin"), renderSettingsSkin());
    out(QStringLiteral("settings_save_normal"), saveButton(Look::normal));
    out(QStringLiteral("settings_save_over"), saveButton(Look::over));
    out(QStringLiteral("settings_close_normal"),
        icon(Glyph::close, kSettingsClose.width(), kSettingsClose.height(), Look::normal));
    out(QStringLiteral("settings_close_over"),
        icon(Glyph::close, kSettingsClose.width(), kSettingsClose.height(), Look::over));
    out(QStringLiteral("settings_check"), checkMark());
    out(QStringLiteral("settings_list_arrow"), listArrow());
}

}  // namespace

// The offscreen platform is set before QGuiApplication, since only QPainter on QImage is used. A
// wrong argument count exits with status 2. Fonts are loaded before any rendering that uses
// caladea.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: valmora-artgen ASSETS_DIR\n", stderr);
        return 2;
    }
    loadFonts();
    const QString folder = QString::fromLocal8Bit(argv[1]);
    writePackImages(folder);
    writePictures(folder);
    savePng(renderLauncherIcon(256), folder + QStringLiteral("/icons/net.valmora.Launcher.png"));
    return 0;
}
