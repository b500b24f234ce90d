#pragma once

#include <QImage>
#include <QStringList>
#include <QWidget>

#include <array>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace valmora {

struct LauncherContext;
class TImgBtn;

// The MU Online client's settings window. Like the main window it is a pair of layers of this
// one form, SettingsForm and SettingsFormFG, stacked over the main window's layers and hidden
// until the Settings button shows them: SettingsForm draws the settings skin, SettingsFormFG
// holds the controls, shaped to them. The foreground reads the client's registry key once, when
// it is created; Save writes the key and the client's launcher option file.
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

    // Fills the controls from the client's registry key; a key that cannot be opened leaves them
    // as they are. A value of another type raises an error naming it.
    void loadClientSettings();
    // Writes the registry values and the launcher option file from the controls. Without a
    // chosen resolution, or when the key cannot be opened, it says so, closes the window and
    // writes nothing.
    void saveClientSettings();

    void SaveBtnClick();
    // Closes the settings window and gives the main window its input back.
    void CloseBtnClick();
    void CheckBoxMinCClick();
    void CheckBoxMaxCClick();

    // The resolution number of each entry of ResComboBox.
    std::vector<int> resolutionIndex;

    // The controls of the foreground layer, in creation order (none on the background layer).
    TImgBtn* SaveBtn = nullptr;
    TImgBtn* CloseBtn = nullptr;
    QLineEdit* EditID = nullptr;
    QComboBox* ResComboBox = nullptr;
    QCheckBox* CheckBoxWM = nullptr;
    QCheckBox* CheckBoxMinC = nullptr;
    QCheckBox* CheckBoxMaxC = nullptr;
    QCheckBox* CheckBoxSFx = nullptr;
    QCheckBox* CheckBoxBgM = nullptr;
    std::vector<QWidget*> inCreationOrder;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    bool isBackgroundLayer() const;
    void createBackgroundLayer();
    void createForegroundLayer();
    void createControls();
    TImgBtn* createButton(const char* name, const QRect& geometry, const char* pictures);
    QLabel* createLabel(const char* name, const QRect& geometry, const char* caption,
                        const char* colour);
    QCheckBox* createCheckBox(const char* name, QPoint position);
    void showSaveFailure(const QString& text, const QString& caption);

    LauncherContext& context_;
    std::array<QLabel*, 9> labels_{};
    QImage skin_;
};

}  // namespace valmora
