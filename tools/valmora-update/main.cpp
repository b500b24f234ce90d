// valmora-update: one update pass against an update area, without a window.
//
//   valmora-update [--full-check] [--verify] [--dir DIR] [--client-exe PATH] [--self PATH]
//                  BASE_URL
//
// Exit status: 0 the client folder matches the manifest; 1 (--verify) files would be fetched;
// 2 the pass failed; 3 stopped by Ctrl-C.

#include "client_paths.h"
#include "console_view.h"
#include "downloader_thread.h"
#include "language_texts.h"
#include "self_update.h"
#include "state_file.h"
#include "terminal_text.h"
#include "ui_call_queue.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

namespace {

volatile std::sig_atomic_t stopSignal = 0;

void onStopSignal(int) {
    stopSignal = 1;
}

const char kUsage[] =
    "usage: valmora-update [--full-check] [--verify] [--dir DIR] [--client-exe PATH]\n"
    "                      [--self PATH] BASE_URL\n";

std::optional<valmora::DownloadSettings> parseOptions(const QStringList& arguments) {
    valmora::DownloadSettings settings;
    settings.launcherFolder = QDir::currentPath();
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (argument == QLatin1String("--full-check")) {
            settings.fullCheck = true;
        } else if (argument == QLatin1String("--verify")) {
            settings.checkOnly = true;
        } else if (argument == QLatin1String("--dir") && hasValue) {
            settings.launcherFolder = QFileInfo(arguments[++i]).absoluteFilePath();
        } else if (argument == QLatin1String("--client-exe") && hasValue) {
            settings.clientExe = arguments[++i];
        } else if (argument == QLatin1String("--self") && hasValue) {
            settings.selfExecutable = QFileInfo(arguments[++i]).absoluteFilePath();
        } else if (argument.startsWith(QLatin1String("--")) || !settings.baseAddress.isEmpty()) {
            return std::nullopt;
        } else {
            settings.baseAddress = argument;
        }
    }
    if (settings.baseAddress.isEmpty() || !QFileInfo(settings.launcherFolder).isDir()) {
        return std::nullopt;
    }
    return settings;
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
    std::optional<valmora::DownloadSettings> parsed = parseOptions(arguments);
    if (!parsed) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    valmora::DownloadSettings& settings = *parsed;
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
