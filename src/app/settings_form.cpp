#include "settings_form.h"

#include "image_button.h"
#include "launcher_context.h"
#include "main_form.h"
#include "png_image.h"

#include <QFile>
#include <QLabel>
#include <QPainter>

namespace valmora {

TSettingsForm::TSettingsForm(LauncherContext& context, QWidget* mainWindow)
    : QWidget(mainWindow), context_(context) {
    (context_.SettingsForm == nullptr ? context_.SettingsForm : context_.SettingsFormFG) = this;
    setGeometry(0, 0, 1050, 660);
    static const char* const names[] = {"lblBackgroundM", "lblColor",    "lblLogin",
                                        "lblMaxColor",    "lblMinColor", "lblResolution",
                                        "lblSound",       "lblSoundFx",  "lblWinMode"};
    for (std::size_t i = 0; i < labels_.size(); ++i) {
        labels_[i] = new QLabel(this);
        labels_[i]->setObjectName(QLatin1String(names[i]));
        labels_[i]->hide();
    }
    if (isBackgroundLayer()) {
        QFile skin(QStringLiteral(":/pictures/settings_skin.png"));
        if (skin.open(QIODevice::ReadOnly)) {
            skin_ = PngImage::fromPngData(skin.readAll()).toQImage();
        }
        setAttribute(Qt::WA_TransparentForMouseEvents);
    } else {
        auto* close = new TImgBtn(this);
        close->setObjectName(QStringLiteral("CloseBtn"));
        close->setGeometry(964, 104, 16, 17);
        close->SetAutoSize(true);
        for (const auto& [look, name] :
             {std::pair{&TImgBtn::SetUpPict, "normal"}, std::pair{&TImgBtn::SetDownPict, "normal"},
              std::pair{&TImgBtn::SetOverPict, "over"}}) {
            QFile picture(QStringLiteral(":/pictures/settings_close_%1.png").arg(name));
            if (picture.open(QIODevice::ReadOnly)) {
                (close->*look)(PngImage::fromPngData(picture.readAll()));
            }
        }
        close->SetEnabled(true);
        connect(close, &TImgBtn::clicked, this, &TSettingsForm::CloseBtnClick);
        setMask(QRegion(close->geometry()));
    }
    hide();
}

bool TSettingsForm::isBackgroundLayer() const {
    return context_.SettingsForm == this;
}

void TSettingsForm::CloseBtnClick() {
    context_.SettingsFormFG->hide();
    context_.SettingsForm->hide();
    context_.MainForm->setLayerEnabled(true);
    context_.MainFormFG->setLayerEnabled(true);
}

void TSettingsForm::paintEvent(QPaintEvent*) {
    if (skin_.isNull()) {
        return;
    }
    QPainter painter(this);
    painter.drawImage(0, 0, skin_);
}

TSettingsForm::~TSettingsForm() {
    if (context_.SettingsFormFG == this) {
        context_.SettingsFormFG = nullptr;
    }
    if (context_.SettingsForm == this) {
        context_.SettingsForm = nullptr;
    }
}

void TSettingsForm::setLabelTexts(const QStringList& texts) {
    for (std::size_t i = 0; i < labels_.size(); ++i) {
        labels_[i]->setText(texts.value(static_cast<int>(i)));
    }
}

}  // namespace valmora
