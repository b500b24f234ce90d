/*
 * Builds the settings window as two layers of one class. The first instance made for a context
 * becomes the background, which paints the premultiplied skin and lets the mouse through. The
 * second becomes the foreground, which holds the controls and is masked to them. The foreground
 * fills its controls from the client's registry key when it is built. Save writes the key and the
 * launcher option file, and Save and Close both hide both layers and give the main window's layers
 * their input back. The two colour-depth boxes are kept opposite through their toggled signals.
 */
#include "settings_form.h"

#include "assertion.h"
#include "image_button.h"
#include "launcher_context.h"
#include "launcher_option_file.h"
#include "main_controls.h"
#include "main_form.h"
#include "png_image.h"
#include "skin_layers.h"
#include "wine_registry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

#include <exception>
#include <iterator>

namespace valmora {
namespace {

// Registry path that both loadClientSettings and saveClientSettings use.
const QString kConfigKey = QStringLiteral("Software\\Webzen\\Mu\\Config");

// The items of ResComboBox in this order. resolutionIndex maps an item's position to the number
// stored under "Resolution", and here that number is the position itself: "1024x768" is entry 2
// and is stored as 2.
const char* const kResolutions[] = {"640x480",  "800x600",  "1024x768",  "1280x1024", "1360x768",
                                    "1440x900", "1600x900", "1680x1050", "1920x1080"};

// The field and the list: the panel's dark wells with silver text.
const char* const kFieldStyle =
    "QLineEdit { background: #1A1211; color: silver; border: none; padding: 0 3px;"
    " selection-background-color: #6B5437; }"
    "QComboBox { background: #1A1211; color: silver; border: none; padding-left: 4px;"
    " combobox-popup: 0; }"
    "QComboBox::drop-down { border: none; width: 18px; }"
    "QComboBox::down-arrow { image: url(:/pictures/settings_list_arrow.png); }"
    "QComboBox QAbstractItemView { background: #1A1211; color: silver; border: 1px solid #6B5437;"
    " selection-background-color: #4A3826; selection-color: #F3E6D2; outline: none; }";

// The check boxes sit in the skin's frames: a cleared box is the frame alone, a checked one
// shows a gold mark inside it.
const char* const kCheckBoxStyle =
    "QCheckBox { spacing: 0; }"
    "QCheckBox::indicator { width: 13px; height: 13px; border: none; background: transparent;"
    " image: none; }"
    "QCheckBox::indicator:checked { image: url(:/pictures/settings_check.png); }";

// Font of the ID field and the resolution list. A pixel size keeps it at 11 pixels on every
// screen.
QFont tahoma() {
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    return font;
}

}  // namespace

TSettingsForm::TSettingsForm(LauncherContext& context, QWidget* mainWindow)
    : QWidget(mainWindow), context_(context) {
    (context_.SettingsForm == nullptr ? context_.SettingsForm : context_.SettingsFormFG) = this;
    setObjectName(isBackgroundLayer() ? QStringLiteral("SettingsForm")
                                      : QStringLiteral("SettingsFormFG"));
    setWindowTitle(QStringLiteral("SettingsForm"));
    // Both layers start at the same origin and size. The background later takes the skin's size.
    setGeometry(0, 0, 1050, 660);
    hide();
    if (isBackgroundLayer()) {
        createBackgroundLayer();
    } else {
        createForegroundLayer();
    }
}

bool TSettingsForm::isBackgroundLayer() const {
    return context_.SettingsForm == this;
}

void TSettingsForm::createBackgroundLayer() {
    const PngImage skin = layoutPicture(QStringLiteral("settings_skin"));
    if (skin.isEmpty()) {
        assertionFailed("img != NULL", "Units\\Unit2", 58);
    }
    // The skin is premultiplied once here, so paintEvent draws it without converting. resize then
    // makes the layer exactly the skin's size.
    skin_ = premultipliedSkin(skin);
    resize(skin_.size());
    // Presses pass through the background, which draws only the skin; the controls are on the
    // foreground.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TSettingsForm::createForegroundLayer() {
    createControls();
    // The mask is the union of every visible control's rectangle, with image buttons' fully
    // transparent pixels cut out, so presses elsewhere reach the layer below. It must come after
    // createControls, which fills inCreationOrder.
    setMask(addControlsToRegion(QRegion(), inCreationOrder));
    // Filled before loadClientSettings, which looks up stored numbers here. Entry i holds i,
    // giving nine entries, 0 through 8.
    resolutionIndex.clear();
    for (int number = 0; number < static_cast<int>(std::size(kResolutions)); ++number) {
        resolutionIndex.push_back(number);
    }
    // A value of another type ends the reading there; the window is created all the same.
    try {
        // The error text goes to context_.showError. Controls filled before the failing value keep
        // what they were given.
        loadClientSettings();
    } catch (const std::exception& error) {
        context_.showError(QString::fromUtf8(error.what()));
    }
}

void TSettingsForm::createControls() {
    // Both sheets are set on the form, so they cascade to its child field, list and check boxes.
    setStyleSheet(QLatin1String(kFieldStyle) + QLatin1String(kCheckBoxStyle));
    // Each create helper appends its control to inCreationOrder, so the order of these calls is
    // the order the mask adds controls in.
    SaveBtn = createButton("SaveBtn", {695, 328, 203, 52}, "settings_save");
    connect(SaveBtn, &TImgBtn::clicked, this, &TSettingsForm::SaveBtnClick);
    CloseBtn = createButton("CloseBtn", {964, 104, 16, 17}, "settings_close");
    connect(CloseBtn, &TImgBtn::clicked, this, &TSettingsForm::CloseBtnClick);

    QLabel* lblLogin = createLabel("lblLogin", {648, 129, 79, 20}, "Account ID", "#DBCFC1");
    EditID = new QLineEdit(this);
    EditID->setObjectName(QStringLiteral("EditID"));
    EditID->setGeometry(733, 129, 211, 21);
    EditID->setFont(tahoma());
    inCreationOrder.push_back(EditID);
    QLabel* lblResolution =
        createLabel("lblResolution", {648, 156, 88, 20}, "Resolution:", "#DBCFC1");
    QLabel* lblWinMode = createLabel("lblWinMode", {823, 156, 101, 20}, "Window Mode", "#DBCFC1");
    CheckBoxWM = createCheckBox("CheckBoxWM", {930, 160});
    ResComboBox = new QComboBox(this);
    ResComboBox->setObjectName(QStringLiteral("ResComboBox"));
    ResComboBox->setGeometry(648, 181, 296, 22);
    ResComboBox->setFont(tahoma());
    ResComboBox->setMaxVisibleItems(10);
    for (const char* resolution : kResolutions) {
        ResComboBox->addItem(QLatin1String(resolution));
    }
    // With index -1 no resolution is chosen until the registry supplies one, and
    // saveClientSettings writes nothing while it stays -1.
    ResComboBox->setCurrentIndex(-1);
    inCreationOrder.push_back(ResComboBox);
    QLabel* lblColor = createLabel("lblColor", {648, 214, 88, 19}, "Color Depth:", "#DBCFC1");
    QLabel* lblMinColor =
        createLabel("lblMinColor", {648, 236, 117, 19}, "Min Color - 16bit", "#AB9174");
    CheckBoxMinC = createCheckBox("CheckBoxMinC", {771, 240});
    // When a slot calls setChecked, the other box toggles and its slot sets this box to the state
    // it already has. An unchanged state emits no toggled signal, so the pair settles after one
    // round.
    connect(CheckBoxMinC, &QCheckBox::toggled, this, &TSettingsForm::CheckBoxMinCClick);
    QLabel* lblMaxColor =
        createLabel("lblMaxColor", {804, 236, 120, 19}, "Max Color - 32bit", "#AB9174");
    CheckBoxMaxC = createCheckBox("CheckBoxMaxC", {930, 240});
    connect(CheckBoxMaxC, &QCheckBox::toggled, this, &TSettingsForm::CheckBoxMaxCClick);
    QLabel* lblSound = createLabel("lblSound", {648, 265, 48, 19}, "Sound:", "#DBCFC1");
    QLabel* lblSoundFx = createLabel("lblSoundFx", {648, 287, 94, 19}, "Sound Effects", "#AB9174");
    CheckBoxSFx = createCheckBox("CheckBoxSFx", {771, 291});
    QLabel* lblBackgroundM =
        createLabel("lblBackgroundM", {796, 287, 128, 19}, "Background Music", "#AB9174");
    CheckBoxBgM = createCheckBox("CheckBoxBgM", {930, 291});

    // The order here, alphabetical by object name, is the one setLabelTexts and textLabels use; it
    // is not creation order.
    labels_ = {lblBackgroundM, lblColor, lblLogin,   lblMaxColor, lblMinColor,
               lblResolution,  lblSound, lblSoundFx, lblWinMode};
}

TImgBtn* TSettingsForm::createButton(const char* name, const QRect& geometry,
                                     const char* pictures) {
    auto* button = new TImgBtn(this);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(geometry);
    button->SetAutoSize(true);
    // The pressed picture is the normal one, so a press shows no change. For example,
    // settings_save uses settings_save_normal and settings_save_over.
    const PngImage normal = layoutPicture(QLatin1String(pictures) + QStringLiteral("_normal"));
    button->SetUpPict(normal);
    button->SetDownPict(normal);
    button->SetOverPict(layoutPicture(QLatin1String(pictures) + QStringLiteral("_over")));
    button->SetEnabled(true);
    inCreationOrder.push_back(button);
    return button;
}

QLabel* TSettingsForm::createLabel(const char* name, const QRect& geometry, const char* caption,
                                   const char* colour) {
    auto* label = new QLabel(QLatin1String(caption), this);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(geometry);
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colour));
    QFont font(QStringLiteral("Cambria"));
    font.setPixelSize(16);
    label->setFont(font);
    // A non-zero tag marks the label as a place where buildHitMask lets a press drag the window.
    setTag(label, 1);
    inCreationOrder.push_back(label);
    return label;
}

QCheckBox* TSettingsForm::createCheckBox(const char* name, QPoint position) {
    auto* box = new QCheckBox(this);
    box->setObjectName(QLatin1String(name));
    // The fixed 13x13 box matches the indicator size in kCheckBoxStyle, so only the frame-sized
    // indicator is clickable and in the mask.
    box->setGeometry(position.x(), position.y(), 13, 13);
    inCreationOrder.push_back(box);
    return box;
}

TSettingsForm::~TSettingsForm() {
    // Each layer clears only its own slot in the context, so the other layer's pointer is
    // untouched whichever layer is destroyed first.
    if (context_.SettingsFormFG == this) {
        context_.SettingsFormFG = nullptr;
    }
    if (context_.SettingsForm == this) {
        context_.SettingsForm = nullptr;
    }
}

void TSettingsForm::paintEvent(QPaintEvent*) {
    // Only the background has a skin. The foreground paints nothing itself and only shows its
    // child controls.
    if (skin_.isNull()) {
        return;
    }
    QPainter painter(this);
    painter.drawImage(0, 0, skin_);
}

void TSettingsForm::setLabelTexts(const QStringList& texts) {
    // value() turns missing entries into empty strings, and extra entries are ignored. Null
    // labels, which is every label on the background layer, are skipped.
    for (std::size_t i = 0; i < labels_.size(); ++i) {
        if (labels_[i] != nullptr) {
            labels_[i]->setText(texts.value(static_cast<int>(i)));
        }
    }
}

void TSettingsForm::loadClientSettings() {
    const auto key = WineRegistryKey::openForReading(
        winePrefix(QProcessEnvironment::systemEnvironment()), kConfigKey);
    // A key that cannot be opened leaves every control at its default, without an error.
    if (!key) {
        return;
    }
    // Each value is read only if it exists, so a missing value leaves its control unchanged.
    const auto has = [&key](const char* name) { return key->valueExists(QLatin1String(name)); };
    const auto integer = [&key](const char* name) { return key->readInteger(QLatin1String(name)); };
    if (has("ID")) {
        EditID->setText(key->readString(QStringLiteral("ID")));
    }
    if (has("SoundOnOff")) {
        // Only exactly 1 checks the box; 0 or any other number clears it.
        CheckBoxSFx->setChecked(integer("SoundOnOff") == 1);
    }
    if (has("MusicOnOff")) {
        CheckBoxBgM->setChecked(integer("MusicOnOff") == 1);
    }
    if (has("WindowMode")) {
        CheckBoxWM->setChecked(integer("WindowMode") == 1);
    }
    if (has("Resolution")) {
        // The stored number is looked up in resolutionIndex, not used as a position. A number with
        // no entry, such as 12, leaves the list at -1.
        const auto number = static_cast<qint32>(integer("Resolution"));
        for (std::size_t entry = 0; entry < resolutionIndex.size(); ++entry) {
            if (resolutionIndex[entry] == number) {
                ResComboBox->setCurrentIndex(static_cast<int>(entry));
            }
        }
    }
    if (has("ColorDepth")) {
        // 0 means 16-bit, and any other value checks the 32-bit box. Both calls are needed: if Min
        // already has the new state it emits no signal, so Max must be set directly.
        const bool sixteenBit = integer("ColorDepth") == 0;
        CheckBoxMinC->setChecked(sixteenBit);
        CheckBoxMaxC->setChecked(!sixteenBit);
    }
}

void TSettingsForm::showSaveFailure(const QString& text, const QString& caption) {
    context_.services.showMessage(text, caption, MessageIcon::Error);
    // Closing after the message also gives the main window its input back. SaveBtnClick then calls
    // CloseBtnClick again, which repeats the same hides and shows.
    CloseBtnClick();
}

void TSettingsForm::saveClientSettings() {
    const int entry = ResComboBox->currentIndex();
    // Checked before the key is opened, so nothing is written without a chosen resolution.
    if (entry < 0) {
        showSaveFailure(
            QStringLiteral("No settings registry. Please run game client at least once."),
            QString());
        return;
    }
    auto key = WineRegistryWriter::openForWriting(
        winePrefix(QProcessEnvironment::systemEnvironment()), kConfigKey);
    if (!key) {
        showSaveFailure(QStringLiteral("Failed to open key!"), QStringLiteral("Error"));
        return;
    }
    // entry is at least 0 here and below the list's nine items, which is also resolutionIndex's
    // size.
    const int resolution = resolutionIndex[static_cast<std::size_t>(entry)];
    key->writeString(QStringLiteral("ID"), EditID->text());
    key->writeInteger(QStringLiteral("SoundOnOff"), CheckBoxSFx->isChecked() ? 1 : 0);
    key->writeInteger(QStringLiteral("MusicOnOff"), CheckBoxBgM->isChecked() ? 1 : 0);
    key->writeInteger(QStringLiteral("WindowMode"), CheckBoxWM->isChecked() ? 1 : 0);
    key->writeInteger(QStringLiteral("Resolution"), static_cast<quint32>(resolution));
    // This reverses the load: 0 when Min is checked, otherwise 1. If neither box is checked, for
    // example because no ColorDepth value was ever loaded, 1 is written.
    key->writeInteger(QStringLiteral("ColorDepth"), CheckBoxMinC->isChecked() ? 0 : 1);
    key->commit();
    // The option file gets the same resolution number, window mode and ID, in the text
    // launcherOptionText builds from them.
    writeLauncherOptionFile(
        context_.launcherFolder,
        launcherOptionText(resolution, CheckBoxWM->isChecked(), EditID->text()));
}

void TSettingsForm::SaveBtnClick() {
    saveClientSettings();
    CloseBtnClick();
}

void TSettingsForm::CloseBtnClick() {
    // Works through the context's pointers, so the button on either layer closes both layers. All
    // four forms must exist.
    context_.SettingsForm->hide();
    context_.SettingsFormFG->hide();
    context_.MainForm->setLayerEnabled(true);
    context_.MainFormFG->setLayerEnabled(true);
    context_.MainForm->show();
    context_.MainFormFG->show();
}

void TSettingsForm::CheckBoxMinCClick() {
    // Keeps the two depth boxes opposite: clearing Min checks Max and the other way round.
    CheckBoxMaxC->setChecked(!CheckBoxMinC->isChecked());
}

void TSettingsForm::CheckBoxMaxCClick() {
    CheckBoxMinC->setChecked(!CheckBoxMaxC->isChecked());
}

}  // namespace valmora
