#include "window_pass_view.h"

#include "image_button.h"
#include "launcher_context.h"
#include "main_controls.h"
#include "skinned_progress_bar.h"
#include "taskbar_progress.h"

#include <QLabel>

#include <limits>

namespace valmora {
namespace {

// The bars hold signed 64-bit values; a pass's amounts never come near the limit.
std::int64_t barValue(std::uint64_t value) {
    return static_cast<std::int64_t>(
        std::min<std::uint64_t>(value, std::numeric_limits<std::int64_t>::max()));
}

std::uint64_t passValue(std::int64_t value) {
    return value < 0 ? 0 : static_cast<std::uint64_t>(value);
}

// A bar is composed again only when its value really changes; a pass repeats values often.
void setPosition(TALProgressBar* bar, std::uint64_t value) {
    if (bar->Position() != barValue(value)) {
        bar->SetPosition(barValue(value));
    }
}

void setMax(TALProgressBar* bar, std::uint64_t value) {
    if (bar->Max() != barValue(value)) {
        bar->SetMax(barValue(value));
    }
}

}  // namespace

void WindowPassView::setFilePosition(std::uint64_t position) {
    setPosition(controls_.file_progress, position);
}

void WindowPassView::setFileMax(std::uint64_t max) {
    setMax(controls_.file_progress, max);
}

void WindowPassView::setTotalPosition(std::uint64_t position) {
    setPosition(controls_.total_progress, position);
}

void WindowPassView::setTotalMax(std::uint64_t max) {
    setMax(controls_.total_progress, max);
}

std::uint64_t WindowPassView::totalPosition() const {
    return passValue(controls_.total_progress->Position());
}

std::uint64_t WindowPassView::totalMax() const {
    return passValue(controls_.total_progress->Max());
}

void WindowPassView::setStatusText(const QString& text) {
    controls_.lblStatus->setText(text);
}

void WindowPassView::setStatusTag(int value) {
    setTag(controls_.lblStatus, value);
}

void WindowPassView::setDownloadText(const QString& text) {
    controls_.downloadStatus->setText(text);
}

void WindowPassView::setSpeedText(const QString& text) {
    controls_.speedStatus->setText(text);
}

void WindowPassView::setAmountLabelsVisible(bool visible) {
    controls_.downloadStatus->setVisible(visible);
    controls_.speedStatus->setVisible(visible);
}

void WindowPassView::setPauseVisible(bool visible) {
    controls_.PauseBtn->setVisible(visible);
}

void WindowPassView::setControlsEnabled(bool enabled) {
    controls_.StartBtn->SetEnabled(enabled);
    controls_.FullCheckBtn->SetEnabled(enabled);
    for (TImgBtn* server : {controls_.ServerBtn_1, controls_.ServerBtn_2, controls_.ServerBtn_3}) {
        server->SetEnabled(enabled);
    }
    controls_.ClientBtn->show();
}

void WindowPassView::setClientEnabled(bool enabled) {
    controls_.ClientBtn->SetEnabled(enabled);
}

void WindowPassView::showMessage(const QString& text, const QString& caption, MessageIcon icon) {
    context_.services.showMessage(text, caption, icon);
}

void WindowPassView::setTaskbarState(TaskbarState state) {
    taskbar_->setState(state);
}

void WindowPassView::setTaskbarValue(std::uint64_t position, std::uint64_t max) {
    taskbar_->setValue(position, max);
}

void WindowPassView::endProgram() {
    context_.services.exitProcess(0);
}

}  // namespace valmora
