/*
 * Builds the main window's foreground controls through a small factory that gives each control its
 * object name, geometry and tag, and appends it to `inCreationOrder`. The order of the calls in
 * `createMainControls` is therefore both the stacking order and the order of that vector, so
 * moving a call changes which control lies on top. Pictures are read from the built-in resources
 * by name, and a missing one throws. Tags live in a dynamic Qt property rather than in a field of
 * each control type.
 */
#include "main_controls.h"

#include "image_button.h"
#include "png_image.h"
#include "skin_picture.h"
#include "skinned_progress_bar.h"

#include <QFile>
#include <QLabel>

#include <stdexcept>

namespace valmora {
namespace {

// Name of the dynamic property that holds the tag. A widget that never had it set reads as 0,
// since an invalid QVariant converts to 0.
const char kTagProperty[] = "valmoraTag";

// Parents every control to the form and records it in the `MainControls` being filled. Every
// control passes through `place`, so none is missing from `inCreationOrder`.
class ControlFactory {
  public:
    ControlFactory(QWidget* form, MainControls& controls) : form_(form), controls_(controls) {}

    template <typename Control>
    Control* place(Control* control, const char* name, QRect at, int tagValue = 0) {
        control->setObjectName(QLatin1String(name));
        control->setGeometry(at);
        setTag(control, tagValue);
        controls_.inCreationOrder.push_back(control);
        return control;
    }

    // An image button that sizes itself to its picture.
    TImgBtn* button(const char* name, QRect at, int tagValue = 0) {
        // Buttons get tag 0 unless a language base is given.
        auto* control = place(new TImgBtn(form_), name, at, tagValue);
        // The picture decides the size, so the height and width in `at` matter only until a
        // picture is set. `StartBtn` turns this off again.
        control->SetAutoSize(true);
        return control;
    }

    // An image button with its own normal, over and down pictures and a hand-point cursor
    // where it opens a web page.
    TImgBtn* ownButton(const char* name, QRect at, const QString& pictures, bool link) {
        TImgBtn* control = button(name, at);
        // For `pictures` = "close" this loads close_normal, close_over and close_down. Any of them
        // missing throws out of `createMainControls`.
        control->SetUpPict(layoutPicture(pictures + QStringLiteral("_normal")));
        control->SetOverPict(layoutPicture(pictures + QStringLiteral("_over")));
        control->SetDownPict(layoutPicture(pictures + QStringLiteral("_down")));
        control->SetEnabled(true);
        if (link) {
            control->setCursor(Qt::PointingHandCursor);
        }
        return control;
    }

    // A label of fixed size; a drag area (tag 1). Presses reach the window beneath.
    QLabel* label(const char* name, QRect at, const char* family, int pixels, QRgb colour,
                  Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
        // Every label gets tag 1, which marks it as a drag area.
        auto* control = place(new QLabel(form_), name, at, 1);
        QFont font{QString::fromLatin1(family)};
        // Pixel size, not point size, so the text fits the fixed pixel geometry whatever the
        // screen's DPI.
        font.setPixelSize(pixels);
        control->setFont(font);
        control->setAlignment(alignment);
        QPalette palette = control->palette();
        palette.setColor(QPalette::WindowText, QColor(colour));
        control->setPalette(palette);
        control->setAttribute(Qt::WA_TransparentForMouseEvents);
        return control;
    }

    // For "total_progress" this loads total_progress_background, _bar and _peak, plus _decoration
    // only when `decoration` is true.
    TALProgressBar* bar(const char* name, QRect at, const QString& pictures, int peakOffsetX,
                        bool decoration) {
        auto* control = place(new TALProgressBar(form_), name, at, 1);
        control->SetBackground(layoutPicture(pictures + QStringLiteral("_background")));
        control->SetBar(layoutPicture(pictures + QStringLiteral("_bar")));
        control->SetPeak(layoutPicture(pictures + QStringLiteral("_peak")));
        if (decoration) {
            control->SetDecoration(layoutPicture(pictures + QStringLiteral("_decoration")));
        }
        control->SetPeakX(peakOffsetX);
        // The bar's maximum is fixed at 100.
        control->SetMax(100);
        control->setAttribute(Qt::WA_TransparentForMouseEvents);
        return control;
    }

  private:
    QWidget* form_;
    MainControls& controls_;
};

const char kLabelFont[] = "Purple Purse";
// Shared by the download and speed amount labels.
constexpr QRgb kAmountColour = 0xAB9174;

}  // namespace

MainControls createMainControls(QWidget* form) {
    MainControls c;
    ControlFactory make(form, c);
    // Placed first so every other control lies above it. It covers the whole 1050 by 660 window.
    c.background = make.place(new SkinPicture(form), "background", QRect(0, 0, 1050, 660));
    c.background->setAttribute(Qt::WA_TransparentForMouseEvents);
    c.file_progress = make.bar("file_progress", QRect(1098, 292, 553, 7),
                               QStringLiteral("file_progress"), -27, false);
    c.CloseBtn = make.ownButton("CloseBtn", QRect(964, 69, 16, 17), QStringLiteral("close"), false);
    c.total_progress = make.bar("total_progress", QRect(241, 535, 488, 24),
                                QStringLiteral("total_progress"), -32, true);
    c.MinBtn = make.ownButton("MinBtn", QRect(935, 69, 16, 17), QStringLiteral("minimise"), false);
    c.TwitchBtn =
        make.ownButton("TwitchBtn", QRect(144, 558, 16, 16), QStringLiteral("twitch"), true);
    c.YouTubeBtn =
        make.ownButton("YouTubeBtn", QRect(166, 558, 20, 16), QStringLiteral("youtube"), true);
    c.downloadStatus = make.label("downloadStatus", QRect(569, 521, 156, 16), kLabelFont, 12,
                                  kAmountColour, Qt::AlignRight | Qt::AlignVCenter);

    // Start plays a strip of 60 frames; it keeps the size of one frame, so the strip is cut
    // into frames of that size on the first tick.
    c.StartBtn = make.button("StartBtn", QRect(730, 494, 255, 106));
    // Keeps the 255 by 106 frame size instead of taking the size of the whole 60-frame strip.
    c.StartBtn->SetAutoSize(false);
    c.StartBtn->SetFramesCount(60);
    c.StartBtn->SetInterval(30);
    c.StartBtn->SetEnabled(false);
    c.FullCheckBtn = make.button("FullCheckBtn", QRect(693, 559, 15, 16));
    c.FullCheckBtn->SetEnabled(false);

    // "Loading..." shows only until the controller replaces it with language text 19.
    c.lblStatus = make.label("lblStatus", QRect(245, 559, 442, 19), kLabelFont, 13, 0xDBCFC1);
    c.lblStatus->setText(QStringLiteral("Loading..."));
    // Tags 0 and 100 are the language bases of the two language buttons.
    c.engBtn = make.button("engBtn", QRect(1187, 172, 19, 12), 0);
    c.secondlangBtn = make.button("secondlangBtn", QRect(1187, 190, 19, 12), 100);
    for (TImgBtn* language : {c.engBtn, c.secondlangBtn}) {
        language->SetEnabled(false);
        language->hide();
    }
    c.speedStatus =
        make.label("speedStatus", QRect(245, 521, 86, 16), kLabelFont, 12, kAmountColour);
    c.fileProgress = make.label("fileProgress", QRect(1138, 0, 120, 17), "Cambria", 15, 0xCCC3A8);
    c.fileProgress->setText(QStringLiteral("File Progress"));
    c.totalProgress =
        make.label("totalProgress", QRect(1138, 23, 120, 17), "Cambria", 15, 0xCCC3A8);
    c.totalProgress->setText(QStringLiteral("Total Progress"));
    for (QLabel* caption : {c.fileProgress, c.totalProgress}) {
        caption->setEnabled(false);
        caption->hide();
    }

    c.WebsiteBtn =
        make.ownButton("WebsiteBtn", QRect(245, 80, 53, 14), QStringLiteral("website"), true);
    c.AccountBtn =
        make.ownButton("AccountBtn", QRect(315, 80, 61, 14), QStringLiteral("account"), true);
    c.DiscordBtn =
        make.ownButton("DiscordBtn", QRect(77, 558, 19, 16), QStringLiteral("discord"), true);
    c.FacebookBtn =
        make.ownButton("FacebookBtn", QRect(102, 558, 15, 16), QStringLiteral("facebook"), true);
    c.InstagramBtn =
        make.ownButton("InstagramBtn", QRect(123, 558, 15, 16), QStringLiteral("instagram"), true);
    c.SettingsBtn =
        make.ownButton("SettingsBtn", QRect(907, 69, 16, 17), QStringLiteral("settings"), false);
    c.SettingsBtn->SetDisPict(layoutPicture(QStringLiteral("settings_disabled")));
    c.SettingsBtn->SetEnabled(false);
    c.DonateBtn =
        make.ownButton("DonateBtn", QRect(395, 80, 52, 14), QStringLiteral("donate"), true);
    // The form gathers these three in this order into `serverButtons`, whose index is the game
    // number.
    c.ServerBtn_1 = make.button("ServerBtn_1", QRect(50, 155, 181, 55));
    c.ServerBtn_2 = make.button("ServerBtn_2", QRect(50, 214, 181, 55));
    c.ServerBtn_3 = make.button("ServerBtn_3", QRect(50, 273, 181, 55));
    c.PauseBtn = make.button("PauseBtn", QRect(712, 559, 15, 16));
    c.ClientBtn = make.button("ClientBtn", QRect(1098, 329, 145, 35));
    c.ClientBtn->SetEnabled(false);
    c.ClientBtn->hide();
    // A hidden placeholder whose geometry the news panel copies. The panel later lowers it beneath
    // itself.
    c.Panel1 = make.place(new QWidget(form), "Panel1", QRect(244, 394, 720, 99));
    c.Panel1->hide();
    return c;
}

// For "close_normal" this opens ":/pictures/close_normal.png". The error message carries the name
// and is thrown as std::runtime_error.
PngImage layoutPicture(const QString& name) {
    QFile file(QStringLiteral(":/pictures/%1.png").arg(name));
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("Missing layout picture " + name.toStdString());
    }
    return PngImage::fromPngData(file.readAll());
}

// Returns 0 for a widget whose tag was never set.
int tag(const QWidget* control) {
    return control->property(kTagProperty).toInt();
}

void setTag(QWidget* control, int value) {
    control->setProperty(kTagProperty, value);
}

}  // namespace valmora
