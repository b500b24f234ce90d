#pragma once

#include <QString>

#include <cstdint>

namespace valmora {

class PassView;

// The values a pass hands to its window. Each item has its own change flag; only flagged items
// are applied, and applying clears the flags. The setters chain.
class ProgressReport {
  public:
    ProgressReport& setFilePosition(std::uint64_t value);
    ProgressReport& setFileMax(std::uint64_t value);
    ProgressReport& setTotalPosition(std::uint64_t value);
    ProgressReport& setTotalMax(std::uint64_t value);
    ProgressReport& setStatusText(const QString& value);
    ProgressReport& setDownloadText(const QString& value);
    ProgressReport& setSpeedText(const QString& value);

    const QString& statusText() const { return statusText_; }
    const QString& speedText() const { return speedText_; }

    // Applies the flagged items to the window in a fixed order and clears their flags.
    // Runs on the window's thread.
    friend void applyReport(PassView& view, ProgressReport& report);

  private:
    enum Item : unsigned {
        FilePosition = 1u << 0,
        FileMax = 1u << 1,
        TotalPosition = 1u << 2,
        TotalMax = 1u << 3,
        StatusText = 1u << 4,
        DownloadText = 1u << 5,
        SpeedText = 1u << 6,
    };

    unsigned changed_ = 0;
    std::uint64_t filePosition_ = 0;
    std::uint64_t fileMax_ = 0;
    std::uint64_t totalPosition_ = 0;
    std::uint64_t totalMax_ = 0;
    QString statusText_;
    QString downloadText_;
    QString speedText_;
};

void applyReport(PassView& view, ProgressReport& report);

}  // namespace valmora
