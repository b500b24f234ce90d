/*
 * One widget class plays two layers, and which one an instance becomes depends on the context slot
 * it fills when constructed. The background layer reads the remembered game once, loads the image
 * pack and paints the skin with its alpha. The foreground layer, which must be created second
 * because it copies the game from the background, builds the controls, controller, hit mask and
 * news panel, and posts `WM_STARTPASS` when a game is known. Hit testing and enabling dispatch on
 * the layer. Destruction stops the controller's pass first and then clears the context slot that
 * points at this instance.
 */
#include "main_form.h"

#include "app_font.h"
#include "assertion.h"
#include "game_choice.h"
#include "image_button.h"
#include "image_resources.h"
#include "interface_language.h"
#include "launcher_context.h"
#include "main_controller.h"
#include "news_panel.h"
#include "server_choice.h"
#include "skin_picture.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <stdexcept>

namespace valmora {
namespace {

// Pack image used as the skin when no game is chosen.
constexpr int kNeutralSkin = -1;

int skinOfGame(int game) {
    // Game 0 gives -2, game 2 gives -4. For any game of 0 or more the result is never the neutral
    // -1.
    return -game - 2;
}

PngImage packImage(const TPngPack& pack, int number) {
    PngImage image;
    pack.GetImage(number, image);
    return image;
}

}  // namespace

TMainForm::TMainForm(LauncherContext& context, QWidget* parent)
    : QWidget(parent), context_(context) {
    (context_.MainForm == nullptr ? context_.MainForm : context_.MainFormFG) = this;
    setWindowTitle(QStringLiteral("Valmora Games"));
    resize(1050, 660);
    if (isBackgroundLayer()) {
        createBackgroundLayer();
    } else {
        createForegroundLayer();
    }
}

TMainForm::~TMainForm() {
    // A running pass is stopped and waited for while the controls it reports to still exist.
    controller_.reset();
    // Only the slot naming this instance is cleared, so the other layer's slot stays valid.
    // `setBackground` checks for a null `MainFormFG`.
    if (context_.MainFormFG == this) {
        context_.MainFormFG = nullptr;
    }
    if (context_.MainForm == this) {
        context_.MainForm = nullptr;
    }
}

bool TMainForm::isBackgroundLayer() const {
    return context_.MainForm == this;
}

// MainForm: reads the remembered game, then becomes a frameless window that shows the skin of
// that game with its soft, semi-transparent edges.
void TMainForm::createBackgroundLayer() {
    // The flag makes the remembered choice be read only once per context.
    if (context_.serverChoiceRead) {
        assertionFailed("FirstCall", "Units\\MainWnd", 789);
    }
    context_.serverChoiceRead = true;
    try {
        // If this throws, `currentGame` stays -1 and the neutral skin is shown.
        currentGame = readServerChoice(context_.launcherFolder);
    } catch (const std::exception& error) {
        // Shown, and the window starts as with no remembered game.
        context_.showError(QString::fromUtf8(error.what()));
    }
    setWindowFlag(Qt::FramelessWindowHint);
    // Frameless and translucent, so the skin's per-pixel alpha reaches the desktop.
    setAttribute(Qt::WA_TranslucentBackground);
    initImageResources();
    imagePack.Load(QStringLiteral("1"));
    showSkin(packImage(imagePack, isGame(currentGame) ? skinOfGame(currentGame) : kNeutralSkin));
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // With a 1050 by 660 skin, the rect's centre is (524, 329). On an available area of 1920
        // by 1040 at the origin, the centre is (959, 519), so the window moves to (435, 190).
        move(screen->availableGeometry().center() - rect().center());
    }
}

void TMainForm::createForegroundLayer() {
    setGeometry(0, 0, 1050, 660);
    controls_ = createMainControls(this);
    serverButtons = {controls_.ServerBtn_1, controls_.ServerBtn_2, controls_.ServerBtn_3};
    // `MainForm` must already exist and have read the game.
    currentGame = context_.MainForm->currentGame;
    imagePack.Load(QStringLiteral("1"));
    installLanguageFonts(context_.services);
    applyLanguage(*this, QString());

    // Neutral at first. `setBackground` below swaps in the game's skin when there is one.
    controls_.background->setPicture(packImage(imagePack, kNeutralSkin));
    // Animated buttons cut their strips now, so the shape follows their first frame.
    controls_.StartBtn->OnTimer();
    // The mask comes from the controls' current pictures, so it must follow `OnTimer`.
    setMask(foregroundRegion(controls_));

    controller_ = std::make_unique<MainController>(*this);
    hitMask = buildHitMask(size(), controls_.inCreationOrder);
    createNewsBrowser(*this);
    // With no game, no pass is posted and the server buttons stay enabled for a choice.
    if (!isGame(currentGame)) {
        controls_.ClientBtn->hide();
        return;
    }
    context_.MainForm->setBackground(skinOfGame(currentGame));
    for (TImgBtn* server : serverButtons) {
        server->SetEnabled(false);
    }
    // Posted rather than called, so the pass starts from the event loop after construction has
    // finished.
    QCoreApplication::postEvent(this, new QEvent(WM_STARTPASS));
}

void TMainForm::setBackground(int imageNumber) {
    if (!isBackgroundLayer()) {
        throw std::runtime_error("Wrong Form");
    }
    const PngImage skin = packImage(imagePack, imageNumber);
    // The foreground may not exist yet, or may already be gone.
    if (context_.MainFormFG) {
        context_.MainFormFG->controls().background->setPicture(skin);
    }
    showSkin(skin);
}

void TMainForm::showSkin(const PngImage& skin) {
    skinBitmap_ = premultipliedSkin(skin);
    resize(skinBitmap_.size());
    update();
}

HitArea TMainForm::hitTest(QPoint local) const {
    return isBackgroundLayer() ? backgroundHitTest(layerEnabled())
                               : foregroundHitTest(layerEnabled(), hitMask, local);
}

// Disabling the QWidget itself would also disable its children, the settings layers, so the
// background keeps a flag instead.
void TMainForm::setLayerEnabled(bool enabled) {
    if (isBackgroundLayer()) {
        backgroundEnabled_ = enabled;
    } else {
        setEnabled(enabled);
    }
}

bool TMainForm::layerEnabled() const {
    return isBackgroundLayer() ? backgroundEnabled_ : isEnabled();
}

bool TMainForm::event(QEvent* event) {
    // Only the foreground has a controller, so on the background this event falls through to
    // QWidget.
    if (event->type() == WM_STARTPASS && controller_) {
        controller_->startPass();
        return true;
    }
    return QWidget::event(event);
}

void TMainForm::paintEvent(QPaintEvent*) {
    if (!isBackgroundLayer()) {
        return;
    }
    QPainter painter(this);
    // Source mode replaces the pixels, alpha included, instead of blending over what was drawn
    // before.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, skinBitmap_);
}

void TMainForm::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton &&
        hitTest(event->position().toPoint()) == HitArea::Caption) {
        context_.services.startSystemMove(this);
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

}  // namespace valmora
