/*
 * Finds a font in the ":/fonts" resources by case-insensitive name, registers its bytes with the
 * Qt font database and, for each language block, maps the face that block names onto the families
 * actually installed. Any failure on the way shows a "Failure" box captioned with the failing step
 * and ends the process with code 1.
 */
#include "app_font.h"

#include "language_texts.h"
#include "launcher_context.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontDatabase>

namespace valmora {
namespace {

const QString kFontResources = QStringLiteral(":/fonts");

// The path of font resource `name`, matched without regard to case; empty when there is none.
QString fontResourcePath(const QString& name) {
    const QDir fonts(kFontResources);
    // Only files are listed, so a subfolder with a matching name is never returned; the first
    // match in the listing wins.
    for (const QString& entry : fonts.entryList(QDir::Files)) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0) {
            return fonts.filePath(entry);
        }
    }
    return {};
}

QStringList fail(const LauncherServices& services, const char* caption) {
    services.showMessage(QStringLiteral("Failure"), QLatin1String(caption), MessageIcon::Error);
    services.exitProcess(1);
    // The empty list is returned only if exitProcess comes back, so a caller then gets no
    // families.
    return {};
}

}  // namespace

QStringList loadFontResource(const QString& name, const LauncherServices& services) {
    const QString path = fontResourcePath(name);
    if (path.isEmpty()) {
        return fail(services, "FindResource");
    }
    QFile resource(path);
    if (!resource.open(QIODevice::ReadOnly)) {
        return fail(services, "LoadResource");
    }
    const int id = QFontDatabase::addApplicationFontFromData(resource.readAll());
    if (id < 0) {
        return fail(services, "AddFontMemResourceEx");
    }
    return QFontDatabase::applicationFontFamilies(id);
}

void installLanguageFonts(const LauncherServices& services) {
    // Blocks sit 100 texts apart from 0; the first block whose entry 0 is empty (value(0) also
    // gives an empty string for an empty list) ends the walk.
    for (int base = 0;; base += 100) {
        const QString entry = loadLanguageBlock(base).value(0);
        if (entry.isEmpty()) {
            return;
        }
        // section(sep, 1) keeps everything after the first '|', and section(sep, 0, 0) everything
        // before it, so "font|Face" gives resource "font" and face "Face".
        const QString face = entry.section(QLatin1Char('|'), 1);
        for (const QString& family :
             loadFontResource(entry.section(QLatin1Char('|'), 0, 0), services)) {
            // A family already named like the face needs nothing; every other installed family
            // becomes the substitute for that face.
            if (family != face) {
                QFont::insertSubstitution(face, family);
            }
        }
    }
}

}  // namespace valmora
