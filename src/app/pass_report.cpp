/*
 * Records how each pass ended. outcomeName turns an outcome into its word, and appendPassReport
 * adds one line with that word, the duration and the status to the report file, as UTF-8.
 */
#include "pass_report.h"

#include <QFile>

namespace valmora {

QString outcomeName(PassOutcome outcome) {
    switch (outcome) {
        case PassOutcome::Running:
            return QStringLiteral("Running");
        case PassOutcome::Completed:
            return QStringLiteral("Completed");
        case PassOutcome::Stopped:
            return QStringLiteral("Stopped");
        case PassOutcome::Failed:
            return QStringLiteral("Failed");
        case PassOutcome::Error:
            return QStringLiteral("Error");
        case PassOutcome::SelfReplaced:
            return QStringLiteral("SelfReplaced");
    }
    // Reached only when the value matches none of the cases above, for example an enum value cast
    // from an unlisted integer.
    return QStringLiteral("Unknown");
}

void appendPassReport(const QString& file, PassOutcome outcome, qint64 milliseconds,
                      const QString& status) {
    if (file.isEmpty()) {
        return;
    }
    QFile report(file);
    // Append mode keeps the lines of earlier passes. If the file cannot be opened, the line is
    // dropped and the caller is not told.
    if (!report.open(QIODevice::WriteOnly | QIODevice::Append)) {
        return;
    }
    QString line = QStringLiteral("outcome=%1 ms=%2 status=%3\n")
                       .arg(outcomeName(outcome))
                       .arg(milliseconds)
                       .arg(QString(status).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    report.write(line.toUtf8());
}

}  // namespace valmora
