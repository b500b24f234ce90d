#include "client_paths.h"

#include <QStringList>

#include <system_error>

namespace valmora {
namespace {

QStringList components(const QString& path) {
    QString normalised = path;
    normalised.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return normalised.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
}

std::filesystem::path toNative(const QString& component) {
    return std::filesystem::path(component.toStdString());
}

// The entry of `folder` whose name equals `name` ignoring case; `name` itself when none does.
std::filesystem::path matchComponent(const std::filesystem::path& folder, const QString& name) {
    const std::filesystem::path exact = folder / toNative(name);
    std::error_code error;
    if (std::filesystem::symlink_status(exact, error).type() !=
        std::filesystem::file_type::not_found) {
        return exact;
    }
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        const QString candidate = QString::fromStdString(it->path().filename().string());
        if (candidate.compare(name, Qt::CaseInsensitive) == 0) {
            return it->path();
        }
    }
    return exact;
}

}  // namespace

bool isSafeManifestPath(const QString& path) {
    if (path.isEmpty() || path.contains(QChar(u'\0'))) {
        return false;
    }
    if (path.startsWith(QLatin1Char('\\')) || path.startsWith(QLatin1Char('/'))) {
        return false;
    }
    if (path.size() >= 2 && path.at(1) == QLatin1Char(':')) {
        return false;
    }
    const QStringList parts = components(path);
    if (parts.isEmpty()) {
        return false;
    }
    for (const QString& part : parts) {
        if (part == QLatin1String("..")) {
            return false;
        }
    }
    return true;
}

std::filesystem::path resolveClientPath(const std::filesystem::path& root, const QString& path) {
    std::filesystem::path exact = root;
    for (const QString& part : components(path)) {
        exact /= toNative(part);
    }
    std::error_code error;
    if (std::filesystem::exists(exact, error)) {
        return exact;
    }
    std::filesystem::path resolved = root;
    for (const QString& part : components(path)) {
        resolved = matchComponent(resolved, part);
    }
    return resolved;
}

QString folderPart(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('\\'));
    return slash < 0 ? QString() : path.left(slash + 1);
}

}  // namespace valmora
