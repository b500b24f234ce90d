#pragma once

#include <QString>
#include <QStringList>

namespace valmora {

struct LauncherServices;

// Installs the font stored in the launcher's font resource `name` (compared without regard to
// case) for this process, so its face can be used by the texts. The launcher never runs
// without its font: a resource that is missing, unreadable or not a font shows "Failure" (with
// the caption "FindResource", "LoadResource" or "AddFontMemResourceEx") and ends the process
// with exit code 1. Returns the font's family names.
QStringList loadFontResource(const QString& name, const LauncherServices& services);

// Installs the font of every language block: entry 0 of each block names it as
// "resource|face"; the face then names the installed family (the embedded "CAMBRIA" resource
// is Caladea, a metric twin of the face the texts ask for).
void installLanguageFonts(const LauncherServices& services);

}  // namespace valmora
