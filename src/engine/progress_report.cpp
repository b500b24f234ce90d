/*
 * Collects the values a pass wants shown and pushes only the changed ones to a PassView. Each
 * setter stores its value and ORs the item's bit into changed_. applyReport runs on the window's
 * thread, takes the whole mask at once and clears it, then calls the matching view setters. A
 * report can therefore be filled several times between two applies, and the window sees only the
 * last value of each item.
 */
#include "progress_report.h"

#include "pass_view.h"

namespace valmora {

ProgressReport& ProgressReport::setFilePosition(std::uint64_t value) {
    filePosition_ = value;
    changed_ |= FilePosition;
    return *this;
}

ProgressReport& ProgressReport::setFileMax(std::uint64_t value) {
    fileMax_ = value;
    changed_ |= FileMax;
    return *this;
}

ProgressReport& ProgressReport::setTotalPosition(std::uint64_t value) {
    totalPosition_ = value;
    changed_ |= TotalPosition;
    return *this;
}

ProgressReport& ProgressReport::setTotalMax(std::uint64_t value) {
    totalMax_ = value;
    changed_ |= TotalMax;
    return *this;
}

ProgressReport& ProgressReport::setStatusText(const QString& value) {
    statusText_ = value;
    changed_ |= StatusText;
    return *this;
}

ProgressReport& ProgressReport::setDownloadText(const QString& value) {
    downloadText_ = value;
    changed_ |= DownloadText;
    return *this;
}

ProgressReport& ProgressReport::setSpeedText(const QString& value) {
    speedText_ = value;
    changed_ |= SpeedText;
    return *this;
}

void applyReport(PassView& view, ProgressReport& report) {
    // Items left unflagged keep whatever the view already shows. For example, in a report that
    // only set the file position, FileMax is left untouched.
    const unsigned changed = report.changed_;
    report.changed_ = 0;
    if (changed & ProgressReport::FilePosition) {
        view.setFilePosition(report.filePosition_);
    }
    if (changed & ProgressReport::FileMax) {
        view.setFileMax(report.fileMax_);
    }
    if (changed & ProgressReport::TotalPosition) {
        view.setTotalPosition(report.totalPosition_);
        // The taskbar value is read back from the view rather than from the report. It pairs the
        // new position with the maximum the bar holds at this point.
        if (view.hasTaskbar()) {
            view.setTaskbarValue(view.totalPosition(), view.totalMax());
        }
    }
    if (changed & ProgressReport::TotalMax) {
        view.setTotalMax(report.totalMax_);
    }
    if (changed & ProgressReport::StatusText) {
        view.setStatusText(report.statusText_);
    }
    if (changed & ProgressReport::DownloadText) {
        view.setDownloadText(report.downloadText_);
    }
    if (changed & ProgressReport::SpeedText) {
        view.setSpeedText(report.speedText_);
    }
}

}  // namespace valmora
