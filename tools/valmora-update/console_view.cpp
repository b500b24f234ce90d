/*
 * Implements the terminal view. Setters keep the latest texts and counts. On a terminal, redraw
 * joins status, amount and speed into one line that is rewritten in place; otherwise only each new
 * non-empty status is printed, on its own line. Messages close the open line first.
 */
#include "console_view.h"

#include "terminal_text.h"

#include <unistd.h>

#include <cstdio>

namespace {

// Texts may come from a server: they are printed with their control characters escaped.
void printLine(const QString& text) {
    std::fprintf(stderr, "%s\n", terminalSafe(text).toUtf8().constData());
}

}  // namespace

// Whether standard error is a terminal is decided once, here.
ConsoleView::ConsoleView() : terminal_(::isatty(STDERR_FILENO) == 1) {}

void ConsoleView::setTotalPosition(std::uint64_t position) {
    totalPosition_ = position;
    redraw(false);
}

void ConsoleView::setStatusText(const QString& text) {
    // An unchanged status is skipped, so plain output never repeats it.
    if (text == status_) {
        return;
    }
    status_ = text;
    if (terminal_) {
        // A new status bypasses the ten-per-second limit.
        redraw(true);
    } else if (!text.isEmpty()) {
        printLine(text);
    }
}

void ConsoleView::setDownloadText(const QString& text) {
    download_ = text;
    redraw(false);
}

void ConsoleView::setSpeedText(const QString& text) {
    speed_ = text;
    redraw(false);
}

void ConsoleView::showMessage(const QString& text, const QString& caption, valmora::MessageIcon) {
    finishLine();
    printLine(caption + QStringLiteral(": ") + text);
}

void ConsoleView::finishLine() {
    if (lineOpen_) {
        std::fputs("\n", stderr);
        lineOpen_ = false;
    }
}

// On a terminal the status, amount and speed share one line, redrawn at most ten times a second.
void ConsoleView::redraw(bool force) {
    if (!terminal_) {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    // A call 40 ms after the last draw is dropped; its text appears with the next drawn call.
    if (!force && now - lastDraw_ < std::chrono::milliseconds(100)) {
        return;
    }
    lastDraw_ = now;
    QString line = status_;
    for (const QString& part : {download_, speed_}) {
        if (!part.isEmpty()) {
            line += QStringLiteral("  ") + part;
        }
    }
    // The carriage return and erase-to-end keep a shorter line from leaving the old tail visible.
    std::fprintf(stderr, "\r\033[K%s", terminalSafe(line).toUtf8().constData());
    std::fflush(stderr);
    lineOpen_ = true;
}
