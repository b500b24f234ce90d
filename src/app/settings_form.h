#pragma once

#include <QImage>
#include <QStringList>
#include <QWidget>

#include <array>

class QLabel;

namespace valmora {

struct LauncherContext;

// The game-settings window's form. Like the main window it is a pair of layers, SettingsForm
// and SettingsFormFG, stacked over the main window's layers and hidden until shown: the first
// draws the settings skin, the second holds the controls. For now those are the Close button
// and the labels whose texts and font follow the interface language.
class TSettingsForm : public QWidget {
    Q_OBJECT

  public:
    TSettingsForm(LauncherContext& context, QWidget* mainWindow);
    ~TSettingsForm() override;

    // Texts of lblBackgroundM, lblColor, lblLogin, lblMaxColor, lblMinColor, lblResolution,
    // lblSound, lblSoundFx and lblWinMode, in this order.
    void setLabelTexts(const QStringList& texts);
    // The nine labels above, in the same order.
    std::array<QLabel*, 9> textLabels() const { return labels_; }

    // Closes the settings window and gives the main window its input back.
    void CloseBtnClick();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    bool isBackgroundLayer() const;

    LauncherContext& context_;
    std::array<QLabel*, 9> labels_{};
    QImage skin_;
};

}  // namespace valmora
