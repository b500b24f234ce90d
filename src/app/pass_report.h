#pragma once

#include "downloader_thread.h"

#include <QString>

namespace valmora {

// Name of a pass outcome as the pass report writes it ("Completed", "Stopped", ...).
QString outcomeName(PassOutcome outcome);

// Appends "outcome=NAME ms=N status=TEXT" to `file` (nothing when `file` is empty). Scripts
// that drive the launcher (the demo, the benchmarks) learn from it when a pass has ended;
// the file is named by the environment variable VALMORA_PASS_REPORT.
void appendPassReport(const QString& file, PassOutcome outcome, qint64 milliseconds,
                      const QString& status);

}  // namespace valmora
