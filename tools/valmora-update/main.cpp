// valmora-update: one update pass against an update area, without a window.
//
//   valmora-update [--full-check] [--verify] [--dir DIR] [--client-exe PATH] [--self PATH]
//                  BASE_URL
//   valmora-update --help | --version
//
// Exit status: 0 the client folder matches the manifest; 1 (--verify) files would be fetched;
// 2 the pass failed or an argument was refused; 3 stopped by Ctrl-C.

#include "client_paths.h"
#include "command_line.h"
#include "console_view.h"
#include "downloader_thread.h"
#include "language_texts.h"
#include "self_update.h"
#include "state_file.h"
#include "terminal_text.h"
#include "ui_call_queue.h"
#include "version.h"

#include <QDir>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>

namespace {

volatile std::sig_atomic_t stopSignal = 0;

void onStopSignal(int) {
    stopSignal = 1;
}

// The launcher's folder must be a folder; a pass creates it when it does not exist yet (a fresh
// install), a check only (which writes nothing) treats it as empty. Returns why it cannot be
// used, or nothing.
QString prepareLauncherFolder(const QString& folder, bool create) {
    const std::filesystem::path path = folder.toStdString();
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (std::filesystem::exists(status)) {
        return std::filesystem::is_directory(status)
                   ? QString()
                   : QStringLiteral("--dir %1: exists and is not a folder").arg(folder);
    }
    if (create && !std::filesystem::create_directories(path, error) && error) {
        return QStringLiteral("--dir %1: cannot create the folder: %2")
            .arg(folder, QString::fromStdString(error.message()));
    }
    return {};
}

// Says which argument was refused and why, then the usage.
int refuse(const QString& reason) {
    std::fprintf(stderr, "valmora-update: %s\n%s", terminalSafe(reason).toUtf8().constData(),
                 kUsage);
    return 2;
}

bool isOwnExecutable(const QString& path) {
    std::error_code error;
    return std::filesystem::equivalent(path.toStdString(), "/proc/self/exe", error);
}

// Runs one pass to its end, serving its calls on this thread; Ctrl-C asks it to stop.
std::unique_ptr<valmora::TDownloaderThread> runPass(const valmora::DownloadSettings& settings,
                                                    double& savedTimestamp,
                                                    valmora::UiCallQueue& queue) {
    auto pass = std::make_unique<valmora::TDownloaderThread>(settings, &savedTimestamp, queue);
    pass->start();
    queue.serveUntil([&] {
        if (stopSignal) {
            pass->requestInterruption();
        }
        return pass->hasEnded();
    });
    pass->wait();
    return pass;
}

int verifyResult(const valmora::TDownloaderThread& pass) {
    for (const valmora::File& entry : pass.checkResult()) {
        std::printf("%s\t%lld\n", terminalSafe(entry.path, false).toUtf8().constData(),
                    static_cast<long long>(entry.size));
    }
    return pass.checkResult().empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.append(QString::fromLocal8Bit(argv[i]));
    }
    CommandLine line = parseCommandLine(arguments, QDir::currentPath());
    switch (line.action) {
        case CommandLine::Action::ShowHelp:
            std::printf("%s\n%s", kUsage, kHelp);
            return 0;
        case CommandLine::Action::ShowVersion:
            std::printf("valmora-update %s\n", VALMORA_VERSION);
            return 0;
        case CommandLine::Action::Refuse:
            return refuse(line.refusal);
        case CommandLine::Action::RunPass:
            break;
    }
    valmora::DownloadSettings& settings = line.settings;
    if (const QString reason = prepareLauncherFolder(settings.launcherFolder, !settings.checkOnly);
        !reason.isEmpty()) {
        return refuse(reason);
    }
    ConsoleView view;
    settings.view = &view;
    settings.languageStrings = valmora::loadLanguageBlock(valmora::kEnglishBase);
    const bool selfIsOwn =
        !settings.selfExecutable.isEmpty() && isOwnExecutable(settings.selfExecutable);
    std::signal(SIGINT, onStopSignal);
    std::signal(SIGTERM, onStopSignal);

    valmora::UiCallQueue queue;
    const std::filesystem::path stateFile = valmora::resolveClientPath(
        settings.launcherFolder.toStdString(),
        valmora::folderPart(settings.clientExe) + QStringLiteral("data.dat"));
    double savedTimestamp = valmora::loadSavedTimestamp(stateFile);

    // A replaced launcher that is not this program is checked by a second pass at once.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const auto pass = runPass(settings, savedTimestamp, queue);
        view.finishLine();
        const valmora::PassOutcome outcome = pass->outcome();
        if (stopSignal && outcome != valmora::PassOutcome::Completed) {
            return 3;
        }
        if (outcome == valmora::PassOutcome::SelfReplaced) {
            std::fprintf(stderr, "Launcher replaced: %s\n",
                         settings.selfExecutable.toUtf8().constData());
            if (selfIsOwn) {
                valmora::execReplacedLauncher(settings.selfExecutable, arguments);
                std::perror("cannot start the new launcher");
                return 2;
            }
            continue;
        }
        if (outcome != valmora::PassOutcome::Completed) {
            return 2;
        }
        return settings.checkOnly ? verifyResult(*pass) : 0;
    }
    return 2;
}
