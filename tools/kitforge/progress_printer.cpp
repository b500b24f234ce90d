/*
 * Each call compares the steady clock with nextLine_ and prints only once that time has passed,
 * then moves nextLine_ one second ahead.
 */
#include "progress_printer.h"

namespace valmora::kitforge {

ProgressPrinter::ProgressPrinter(std::FILE* out)
    : out_(out), nextLine_(std::chrono::steady_clock::now() + std::chrono::seconds(1)) {}

void ProgressPrinter::operator()(const PublishProgress& progress) {
    const auto now = std::chrono::steady_clock::now();
    if (now < nextLine_) {
        return;
    }
    nextLine_ = now + std::chrono::seconds(1);
    // Zero total bytes counts as 100% instead of dividing by zero.
    const double percent =
        progress.bytesTotal == 0 ? 100.0 : 100.0 * progress.bytesDone / progress.bytesTotal;
    std::fprintf(out_, "kitforge: %zu/%zu files, %.0f%%\n", progress.filesDone, progress.filesTotal,
                 percent);
    std::fflush(out_);
}

}  // namespace valmora::kitforge
