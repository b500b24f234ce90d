#pragma once

#include "download_settings.h"

#include <QString>
#include <QStringList>

// What the arguments of valmora-update ask for: a pass with its settings, the usage, the
// version, or nothing because an argument was refused (`refusal` says which and why).
struct CommandLine {
    enum class Action { RunPass, ShowHelp, ShowVersion, Refuse };

    Action action = Action::RunPass;
    valmora::DownloadSettings settings;
    QString refusal;
};

// `arguments` includes the program's name first; relative paths resolve against
// `currentFolder`, which is also the launcher's folder when no --dir is given.
CommandLine parseCommandLine(const QStringList& arguments, const QString& currentFolder);

// The one-line synopsis, and the full help that --help prints.
extern const char kUsage[];
extern const char kHelp[];
