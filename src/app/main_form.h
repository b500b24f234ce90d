#pragma once

#include "image_pack.h"
#include "main_controls.h"
#include "skin_layers.h"

#include <QEvent>
#include <QImage>
#include <QStringList>
#include <QWidget>

#include <array>
#include <memory>

namespace valmora {

struct LauncherContext;
class MainController;
class NewsPanel;

// The message that starts a normal update pass; always posted, always to MainFormFG.
constexpr QEvent::Type WM_STARTPASS = static_cast<QEvent::Type>(QEvent::User + 1);

// The main window's form. It has two instances: MainForm, the background layer, a frameless
// top-level window that draws the skin with per-pixel alpha; and MainFormFG, the foreground
// layer, a child of the same size that holds the controls and is shaped to them, so the skin
// shows through everywhere else. The two move together by construction.
class TMainForm : public QWidget {
    Q_OBJECT

  public:
    // Creates the instance and runs its creation: the first instance created for a context
    // becomes MainForm, the next MainFormFG (created with MainForm as its parent).
    TMainForm(LauncherContext& context, QWidget* parent = nullptr);
    ~TMainForm() override;

    bool isBackgroundLayer() const;
    // MainForm only: shows skin `imageNumber` in both layers. Throws "Wrong Form" elsewhere.
    void setBackground(int imageNumber);
    // What a press at `local` (in this layer's pixels) does.
    HitArea hitTest(QPoint local) const;
    // A disabled layer takes no presses and cannot be dragged (while the settings window is
    // open). The background layer keeps its children, the settings layers, usable.
    void setLayerEnabled(bool enabled);
    bool layerEnabled() const;

    LauncherContext& context() const { return context_; }
    // The foreground's controls and controller (MainFormFG only).
    MainControls& controls() { return controls_; }
    MainController& controller() { return *controller_; }

    // The form's own fields.
    QStringList languageStrings;
    int languageBase = 0;
    TPngPack imagePack;
    QImage hitMask;
    int currentGame = -1;
    TImgBtn* previousServerBtn = nullptr;
    TImgBtn* selectedServerBtn = nullptr;
    std::array<TImgBtn*, 3> serverButtons{};
    // The news panel (MainFormFG only) and whether its current page has completely loaded.
    NewsPanel* newsBrowser = nullptr;
    bool newsLoaded = false;

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    void createBackgroundLayer();
    void createForegroundLayer();
    void showSkin(const PngImage& skin);

    LauncherContext& context_;
    MainControls controls_;
    std::unique_ptr<MainController> controller_;
    QImage skinBitmap_;
    bool backgroundEnabled_ = true;
};

}  // namespace valmora
