#include "window_pass_view.h"

#include "image_button.h"
#include "launcher_context.h"
#include "main_controls.h"
#include "skinned_progress_bar.h"
#include "taskbar_progress.h"

#include <QLabel>

#include <limits>
#include <utility>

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

// At most 10 frames a second of the pass's progress, as download progress is usually shown: the
// window's painting (a composed window costs milliseconds a frame on a software renderer) then
// takes next to nothing from the pass. Measured on 20,000 small files under Xvfb: 25 frames a
// second made the window's pass 19 % slower than the command line's, 10 frames a second 10 %.
constexpr int kFrameInterval = 100;

void setText(QLabel* label, const std::optional<QString>& text) {
    if (text) {
        label->setText(*text);
    }
}

}  // namespace

WindowPassView::WindowPassView(MainControls& controls, LauncherContext& context,
                               TaskbarProgress* taskbar)
    : controls_(controls), context_(context), taskbar_(taskbar) {
    frame_.setSingleShot(true);
    frame_.setInterval(kFrameInterval);
    QObject::connect(&frame_, &QTimer::timeout, [this] { flush(); });
}

void WindowPassView::scheduleFrame() {
    if (!frame_.isActive()) {
        frame_.start();
    }
}

void WindowPassView::flush() {
    frame_.stop();
    PendingDisplay shown = std::exchange(pending_, {});
    if (shown.fileMax) {
        setMax(controls_.file_progress, *shown.fileMax);
    }
    if (shown.filePosition) {
        setPosition(controls_.file_progress, *shown.filePosition);
    }
    if (shown.totalMax) {
        setMax(controls_.total_progress, *shown.totalMax);
    }
    if (shown.totalPosition) {
        setPosition(controls_.total_progress, *shown.totalPosition);
    }
    setText(controls_.lblStatus, shown.statusText);
    setText(controls_.downloadStatus, shown.downloadText);
    setText(controls_.speedStatus, shown.speedText);
}

void WindowPassView::setFilePosition(std::uint64_t position) {
    pending_.filePosition = position;
    scheduleFrame();
}

void WindowPassView::setFileMax(std::uint64_t max) {
    pending_.fileMax = max;
    scheduleFrame();
}

void WindowPassView::setTotalPosition(std::uint64_t position) {
    pending_.totalPosition = position;
    scheduleFrame();
}

void WindowPassView::setTotalMax(std::uint64_t max) {
    pending_.totalMax = max;
    scheduleFrame();
}

std::uint64_t WindowPassView::totalPosition() const {
    return pending_.totalPosition.value_or(passValue(controls_.total_progress->Position()));
}

std::uint64_t WindowPassView::totalMax() const {
    return pending_.totalMax.value_or(passValue(controls_.total_progress->Max()));
}

void WindowPassView::setStatusText(const QString& text) {
    pending_.statusText = text;
    scheduleFrame();
}

void WindowPassView::setStatusTag(int value) {
    flush();
    setTag(controls_.lblStatus, value);
}

void WindowPassView::setDownloadText(const QString& text) {
    pending_.downloadText = text;
    scheduleFrame();
}

void WindowPassView::setSpeedText(const QString& text) {
    pending_.speedText = text;
    scheduleFrame();
}

void WindowPassView::setAmountLabelsVisible(bool visible) {
    flush();
    controls_.downloadStatus->setVisible(visible);
    controls_.speedStatus->setVisible(visible);
}

void WindowPassView::setPauseVisible(bool visible) {
    flush();
    controls_.PauseBtn->setVisible(visible);
}

void WindowPassView::setControlsEnabled(bool enabled) {
    flush();
    controls_.StartBtn->SetEnabled(enabled);
    controls_.FullCheckBtn->SetEnabled(enabled);
    for (TImgBtn* server : {controls_.ServerBtn_1, controls_.ServerBtn_2, controls_.ServerBtn_3}) {
        server->SetEnabled(enabled);
    }
    controls_.ClientBtn->show();
}

void WindowPassView::setClientEnabled(bool enabled) {
    flush();
    controls_.ClientBtn->SetEnabled(enabled);
}

void WindowPassView::showMessage(const QString& text, const QString& caption, MessageIcon icon) {
    flush();
    context_.services.showMessage(text, caption, icon);
}

void WindowPassView::setTaskbarState(TaskbarState state) {
    flush();
    taskbar_->setState(state);
}

void WindowPassView::setTaskbarValue(std::uint64_t position, std::uint64_t max) {
    taskbar_->setValue(position, max);
}

void WindowPassView::endProgram() {
    flush();
    context_.services.exitProcess(0);
}

}  // namespace valmora
