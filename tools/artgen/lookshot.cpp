// valmora-lookshot: lays the four window skins out with their controls, as the main window shows
// them, using the launcher's own components and its embedded image pack, and writes one picture.
//
//   valmora-lookshot ASSETS_DIR OUT_PNG

#include "image_button.h"
#include "image_pack.h"
#include "image_resources.h"
#include "layout.h"
#include "paint_kit.h"
#include "skinned_progress_bar.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

using namespace valmora;

// Set from argv[1] in main before any call to picture.
QString assets;

// Reads ASSETS_DIR/pictures/<name>.png. If the file cannot be opened, the process exits with
// status 1, so no sheet is written with a control's picture missing.
PngImage picture(const QString& name) {
    QFile file(assets + QStringLiteral("/pictures/") + name + QStringLiteral(".png"));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "lookshot: missing picture %s\n", qPrintable(name));
        std::exit(1);
    }
    return PngImage::fromPngData(file.readAll());
}

// Returns the numbered pack image by value, so callers can assign it straight into a button's
// picture slots.
PngImage packImage(const TPngPack& pack, int number) {
    PngImage image;
    pack.GetImage(number, image);
    return image;
}

// The skin behind the controls.
class SkinView : public QWidget {
  public:
    // Sizing the widget to the skin makes the rendered image exactly the skin's pixel size.
    explicit SkinView(const PngImage& skin) : skin_(skin) { resize(skin.width(), skin.height()); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        skin_.draw(painter, rect());
    }

  private:
    PngImage skin_;
};

// Creates an image button at the given rectangle with <name>_normal, _over and _down pictures, the
// same names writePictures in main.cpp produces.
TImgBtn* ownButton(QWidget* parent, const QRect& at, const QString& name) {
    auto* button = new TImgBtn(parent);
    button->SetAutoSize(true);
    button->move(at.topLeft());
    button->resize(at.size());
    button->UpPict() = picture(name + QStringLiteral("_normal"));
    button->OverPict() = picture(name + QStringLiteral("_over"));
    button->DownPict() = picture(name + QStringLiteral("_down"));
    button->SetEnabled(true);
    return button;
}

// colour & 0xffffff drops any alpha, and arg pads the value to six hex digits, so 0xAB9174 becomes
// "#ab9174". The transparent background lets the skin show through.
QLabel* label(QWidget* parent, const QRect& at, const QString& text, int pixels, QRgb colour,
              Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
    auto* l = new QLabel(text, parent);
    l->setGeometry(at);
    l->setFont(artgen::caladea(pixels, false));
    l->setAlignment(align);
    l->setStyleSheet(QStringLiteral("color: #%1; background: transparent;")
                         .arg(colour & 0xffffff, 6, 16, QLatin1Char('0')));
    return l;
}

// skin is a pack image number. languageBase is added to every button picture number. game picks
// the highlighted server button and enables settings only when it is 1. startFrame −1 leaves Start
// and full check disabled. done is set as the position of a bar whose maximum is 1000.
struct Scene {
    int skin;           // −1 … −4
    int languageBase;   // 0 or 100
    int game;           // −1 none
    int startFrame;     // frame of the Start button's loop; −1 disabled
    std::int64_t done;  // of 1000
    QString status;
    QString speed;
    QString amount;
    QString news;
};

// Builds one window's widgets on a SkinView from pack images and picture files. It then renders
// the view into an image cleared to transparent.
QImage render(const TPngPack& pack, const Scene& scene) {
    SkinView view(packImage(pack, scene.skin));
    // Keeps the skin's transparent edges transparent in the rendered image.
    view.setAttribute(Qt::WA_TranslucentBackground);
    const int b = scene.languageBase;

    // The news page in its panel.
    auto* news = new QLabel(&view);
    news->setGeometry(artgen::kNewsPanel);
    news->setWordWrap(true);
    news->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    news->setContentsMargins(14, 10, 14, 8);
    news->setFont(artgen::caladea(13, false));
    news->setStyleSheet(QStringLiteral("color: #cfc3ae; background: transparent;"));
    news->setText(scene.news);

    auto* bar = new TALProgressBar(&view);
    bar->move(artgen::kTotalProgress.topLeft());
    bar->SetBackground(picture(QStringLiteral("total_progress_background")));
    bar->SetBar(picture(QStringLiteral("total_progress_bar")));
    bar->SetDecoration(picture(QStringLiteral("total_progress_decoration")));
    bar->SetPeak(picture(QStringLiteral("total_progress_peak")));
    bar->SetPeakX(-32);
    bar->SetMax(1000);
    bar->SetPosition(scene.done);

    ownButton(&view, artgen::kCloseButton, QStringLiteral("close"));
    ownButton(&view, artgen::kMinimiseButton, QStringLiteral("minimise"));
    TImgBtn* settings = ownButton(&view, artgen::kSettingsButton, QStringLiteral("settings"));
    settings->DisPict() = picture(QStringLiteral("settings_disabled"));
    // Settings is enabled only when scene.game is 1; the disabled picture is set just above for
    // the other scenes.
    settings->SetEnabled(scene.game == 1);
    ownButton(&view, artgen::kWebsiteButton, QStringLiteral("website"));
    ownButton(&view, artgen::kAccountButton, QStringLiteral("account"));
    ownButton(&view, artgen::kDonateButton, QStringLiteral("donate"));
    ownButton(&view, artgen::kDiscordButton, QStringLiteral("discord"));
    ownButton(&view, artgen::kFacebookButton, QStringLiteral("facebook"));
    ownButton(&view, artgen::kInstagramButton, QStringLiteral("instagram"));
    ownButton(&view, artgen::kTwitchButton, QStringLiteral("twitch"));
    ownButton(&view, artgen::kYouTubeButton, QStringLiteral("youtube"));

    label(&view, artgen::kSpeedLabel, scene.speed, 12, 0xAB9174);
    label(&view, artgen::kAmountLabel, scene.amount, 12, 0xAB9174,
          Qt::AlignRight | Qt::AlignVCenter);
    label(&view, artgen::kStatusLine, scene.status, 13, 0xDBCFC1);

    auto* start = new TImgBtn(&view);
    start->setObjectName(QStringLiteral("StartBtn"));
    start->SetAutoSize(true);
    start->move(artgen::kStartButton.topLeft());
    start->resize(artgen::kStartButton.size());
    // The 60 frames match the 60 that main.cpp renders into the Start strips. Stopping the timer
    // means frames advance only through the explicit OnTimer calls below, so the shot does not
    // depend on timing.
    start->SetFramesCount(60);
    start->SetInterval(30);
    start->animationTimer()->stop();
    // Offsets 53, 54 and 55 are the disabled still, normal strip and hover strip that main.cpp
    // writes. The down picture reuses the normal strip.
    start->DisPict() = packImage(pack, b + 53);
    start->UpPict() = packImage(pack, b + 54);
    start->DownPict() = packImage(pack, b + 54);
    start->OverPict() = packImage(pack, b + 55);
    // As in the window: the button starts disabled, so the first tick cuts the strips at the
    // button's size; enabled later, it plays the frames of its up picture.
    start->SetEnabled(false);
    start->OnTimer();
    if (scene.startFrame >= 0) {
        start->SetEnabled(true);
        // OnTimer is called startFrame + 1 times after enabling; startFrame 14 gives 15 ticks.
        for (int i = 0; i <= scene.startFrame; ++i) {
            start->OnTimer();
        }
    }

    auto* fullCheck = new TImgBtn(&view);
    fullCheck->SetAutoSize(true);
    fullCheck->move(artgen::kFullCheckButton.topLeft());
    fullCheck->DisPict() = packImage(pack, b + 50);
    fullCheck->UpPict() = packImage(pack, b + 51);
    // Full check is enabled exactly when Start is, using offset 50 for disabled and 51 for normal.
    fullCheck->SetEnabled(scene.startFrame >= 0);
    auto* pause = new TImgBtn(&view);
    pause->SetAutoSize(true);
    pause->move(artgen::kPauseButton.topLeft());
    pause->UpPict() = packImage(pack, b + 62);
    pause->SetEnabled(true);

    for (int game = 0; game < 3; ++game) {
        auto* server = new TImgBtn(&view);
        server->SetAutoSize(true);
        server->move(artgen::kServerButtons[game].topLeft());
        // Offset 56 + 2·game is the plain server button, and one more gives its highlighted
        // version, as in main.cpp. With Portuguese and game 1 selected, that is 100 + 56 + 2 + 1 =
        // 159.
        server->UpPict() = packImage(pack, b + 56 + game * 2 + (game == scene.game ? 1 : 0));
        server->SetEnabled(true);
    }

    view.show();
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // DrawChildren without DrawWindowBackground paints no window background, so pixels the skin
    // leaves transparent keep the transparent fill.
    view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    // The offscreen platform is set before QApplication exists, so no display is needed.
    // QApplication is used because the scenes are built from widgets.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fputs("usage: valmora-lookshot ASSETS_DIR OUT_PNG\n", stderr);
        return 2;
    }
    // Fonts are loaded and assets set before render, which needs caladea and picture.
    artgen::loadFonts();
    assets = QString::fromLocal8Bit(argv[1]);
    initImageResources();
    TPngPack pack(QStringLiteral("1"));

    const QString newsEn = QStringLiteral(
        "<b style='color:#e8c88a'>Winter Festival</b> &nbsp;Snow has fallen on every world: "
        "seasonal quests, frost mounts and double drops until the first of February.<br>"
        "<b style='color:#e8c88a'>Maintenance</b> &nbsp;Thursday 06:00 UTC, about one hour.");
    const QString newsPt = QString::fromUtf8(
        "<b style='color:#e8c88a'>Festival de Inverno</b> &nbsp;A neve caiu em todos os mundos: "
        "missões sazonais, montarias de gelo e drops em dobro até primeiro de fevereiro.<br>"
        "<b style='color:#e8c88a'>Manutenção</b> &nbsp;Quinta-feira às 06:00 UTC, cerca de uma "
        "hora.");
    // One scene per skin, each with different selection, Start state, progress and language, so
    // the sheet shows the controls in several states.
    const Scene scenes[] = {
        {-1,
         0,
         -1,
         -1,
         0,
         QStringLiteral("Please select game You would like to play"),
         {},
         {},
         newsEn},
        {-2, 0, 0, -1, 620, QStringLiteral("Downloading system/l2.ini"), QStringLiteral("4.2 MB/s"),
         QStringLiteral("318.6 MB / 514.0 MB"), newsEn},
        {-3,
         100,
         1,
         14,
         1000,
         QString::fromUtf8("Todos os arquivos estão atualizados, pode iniciar o jogo."),
         {},
         {},
         newsPt},
        {-4,
         0,
         2,
         20,
         1000,
         QStringLiteral("All files are up to date, You may start the game"),
         {},
         {},
         newsEn},
    };
    // A 2 × 2 grid of cells at 0.75 scale: 1050 × 0.75 truncates to 787 and 660 × 0.75 gives 495.
    // With 8 px gaps the sheet is 1598 × 1014.
    const qreal scale = 0.75;
    const int gap = 8;
    const int cellW = static_cast<int>(artgen::kWindowWidth * scale);
    const int cellH = static_cast<int>(artgen::kWindowHeight * scale);
    QImage sheet(2 * cellW + 3 * gap, 2 * cellH + 3 * gap, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter p(&sheet);
        QLinearGradient desk(0, 0, sheet.width(), sheet.height());
        desk.setColorAt(0, QColor(58, 66, 84));
        desk.setColorAt(1, QColor(26, 30, 40));
        p.fillRect(sheet.rect(), desk);
        // Smooth transform filtering is used when drawImage shrinks each 1050 × 660 shot into its
        // cell.
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        for (int i = 0; i < 4; ++i) {
            const QImage shot = render(pack, scenes[i]);
            // Scene i goes to column i % 2 and row i / 2.
            const QRect cell(gap + (i % 2) * (cellW + gap), gap + (i / 2) * (cellH + gap), cellW,
                             cellH);
            p.drawImage(cell, shot);
        }
    }
    // The desk gradient covers every pixel, so alpha is dropped. For PNG a quality of 0 asks for
    // the strongest lossless compression.
    if (!sheet.convertToFormat(QImage::Format_RGB32)
             .save(QString::fromLocal8Bit(argv[2]), "PNG", 0)) {
        std::fprintf(stderr, "lookshot: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
