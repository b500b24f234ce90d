/*
 * Turns the arguments of valmora-update into a CommandLine: an action plus the DownloadSettings
 * for one update pass. parseCommandLine walks the arguments from index 1 and hands each option to
 * applyOption, which may use up the next argument through takeValue. Each other argument goes to
 * applyOperand. Every problem is thrown as Refused and caught once at the end, so the caller gets
 * either a usable CommandLine or Action::Refuse with the reason.
 */
#include "command_line.h"

#include "manifest_signature.h"

#include <QDir>

const char kUsage[] =
    "usage: valmora-update [--full-check] [--verify] [--dir DIR] [--client-exe PATH]\n"
    "                      [--self PATH] [--key PUBLIC_KEY] BASE_URL\n"
    "       valmora-update --help | --version\n";

const char kHelp[] =
    "Runs one update pass of the launcher's engine against the update area BASE_URL (which\n"
    "ends with \"/\", where files.xml lies), without a window.\n"
    "\n"
    "  --dir DIR          the launcher's folder; manifest paths resolve below it (default:\n"
    "                     the current folder); created when it does not exist\n"
    "  --client-exe PATH  the game's client as the launcher names it (MU Valmora\\Main.exe);\n"
    "                     the state file data.dat lies in its folder (default: in DIR)\n"
    "  --full-check       verify every file by its MD5 digest, not only the critical ones\n"
    "  --verify           stop after the check: print each entry that would be fetched as\n"
    "                     PATH<TAB>SIZE and write nothing\n"
    "  --self PATH        the launcher executable that the manifest's self entry describes;\n"
    "                     replaced by the verified new one when they differ\n"
    "  --key PUBLIC_KEY   the update area's public key (the line kitforge keygen prints):\n"
    "                     files.xml must carry a valid signature by it (files.xml.sig),\n"
    "                     and must not be older than the last complete update\n"
    "  --help             print this help and exit\n"
    "  --version          print the version and exit\n"
    "\n"
    "Status and progress go to standard error. Exit status: 0 the folder matches the\n"
    "manifest; 1 (--verify) files are to be fetched, or BASE_URL does not end with \"/\";\n"
    "2 the pass failed or an argument was refused; 3 stopped by Ctrl-C.\n";

namespace {

// Never leaves this file: parseCommandLine catches it and turns it into Action::Refuse.
struct Refused {
    QString reason;
};

// Reads the value of the option `name` given as "--name=value" (inline) or as the next
// argument, and moves `index` past what it used.
QString takeValue(const QStringList& arguments, int& index, const QString& name,
                  const QString* inlineValue, const char* what) {
    QString value;
    if (inlineValue) {
        value = *inlineValue;
    } else if (index + 1 < arguments.size()) {
        // Pre-increment, so the caller's loop goes on after the value instead of treating it as an
        // argument.
        value = arguments[++index];
    } else {
        throw Refused{QStringLiteral("option %1 needs a value (%2)").arg(name, what)};
    }
    // An empty value is refused in both spellings, "--dir=" and "--dir" followed by an empty
    // argument.
    if (value.isEmpty()) {
        throw Refused{
            QStringLiteral("option %1 needs a value (%2), not an empty one").arg(name, what)};
    }
    return value;
}

void applyOption(CommandLine& line, const QStringList& arguments, int& index,
                 const QString& currentFolder) {
    const QString& argument = arguments[index];
    // Only the first '=' splits, so "--key=abc=" keeps "abc=" as the value, which matters for
    // base64 padding.
    const int equals = argument.indexOf(QLatin1Char('='));
    const QString name = equals < 0 ? argument : argument.left(equals);
    const QString inlineText = equals < 0 ? QString() : argument.mid(equals + 1);
    // A null pointer, not an empty string, marks a missing inline value, so "--dir=" (present but
    // empty) and "--dir" are told apart.
    const QString* inlineValue = equals < 0 ? nullptr : &inlineText;
    valmora::DownloadSettings& settings = line.settings;
    const QDir base(currentFolder);

    if (name == QLatin1String("--full-check") || name == QLatin1String("--verify") ||
        name == QLatin1String("--help") || name == QLatin1String("-h") ||
        name == QLatin1String("--version")) {
        // Flags refuse an inline value, for example "--verify=yes".
        if (inlineValue) {
            throw Refused{QStringLiteral("option %1 takes no value").arg(name)};
        }
        if (name == QLatin1String("--full-check")) {
            settings.fullCheck = true;
        } else if (name == QLatin1String("--verify")) {
            settings.checkOnly = true;
        } else if (line.action == CommandLine::Action::RunPass) {
            line.action = name == QLatin1String("--version") ? CommandLine::Action::ShowVersion
                                                             : CommandLine::Action::ShowHelp;
        }
    } else if (name == QLatin1String("--dir")) {
        // A relative folder resolves against currentFolder and is cleaned; for example, "../x/./y"
        // from /home/u gives /home/x/y.
        settings.launcherFolder = QDir::cleanPath(base.absoluteFilePath(
            takeValue(arguments, index, name, inlineValue, "the launcher's folder")));
    } else if (name == QLatin1String("--client-exe")) {
        // Unlike --dir and --self, this value is kept exactly as given, relative or not.
        settings.clientExe =
            takeValue(arguments, index, name, inlineValue, "the game's client executable");
    } else if (name == QLatin1String("--self")) {
        settings.selfExecutable = QDir::cleanPath(base.absoluteFilePath(
            takeValue(arguments, index, name, inlineValue, "the launcher executable")));
    } else if (name == QLatin1String("--key")) {
        const QString key = takeValue(arguments, index, name, inlineValue, "a public key line");
        QString problem;
        // Checked here so that a malformed key is refused before any pass; the setting keeps the
        // trimmed text, not a parsed key.
        if (!valmora::parsePublicKeyLine(key.toUtf8(), &problem)) {
            throw Refused{QStringLiteral("option --key: %1").arg(problem)};
        }
        settings.publicKey = key.trimmed().toUtf8();
    } else {
        throw Refused{QStringLiteral("unknown option %1").arg(name)};
    }
}

// Exactly one operand is taken: a second one, or an empty one, is refused.
void applyOperand(CommandLine& line, const QString& argument) {
    if (!line.settings.baseAddress.isEmpty()) {
        throw Refused{QStringLiteral("unexpected argument \"%1\": BASE_URL is already \"%2\"")
                          .arg(argument, line.settings.baseAddress)};
    }
    if (argument.isEmpty()) {
        throw Refused{QStringLiteral("BASE_URL is empty")};
    }
    line.settings.baseAddress = argument;
}

}  // namespace

CommandLine parseCommandLine(const QStringList& arguments, const QString& currentFolder) {
    CommandLine line;
    // The default launcher folder; --dir replaces it.
    line.settings.launcherFolder = currentFolder;
    try {
        bool optionsEnded = false;
        // Index 0 is the program's own name.
        for (int index = 1; index < arguments.size(); ++index) {
            const QString& argument = arguments[index];
            // After "--" every argument is an operand, for example a BASE_URL that starts with
            // '-'.
            if (!optionsEnded && argument == QLatin1String("--")) {
                optionsEnded = true;
            } else if (!optionsEnded && argument.startsWith(QLatin1Char('-')) &&
                       argument.size() > 1) {
                applyOption(line, arguments, index, currentFolder);
            } else {
                applyOperand(line, argument);
            }
        }
        // BASE_URL is required only for a pass; --help and --version succeed without it.
        if (line.action == CommandLine::Action::RunPass && line.settings.baseAddress.isEmpty()) {
            throw Refused{QStringLiteral("BASE_URL is missing (the update area's address)")};
        }
    } catch (const Refused& refused) {
        line.action = CommandLine::Action::Refuse;
        line.refusal = refused.reason;
    }
    return line;
}
