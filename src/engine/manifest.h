#pragma once

#include "file_entry.h"
#include "pass_view.h"

#include <QByteArray>

namespace valmora {

// Caption of the box that refuses a manifest.
inline const QString kXmlErrorCaption = QStringLiteral("Error in XML file!");

// Reads "files.xml" into `entries` and `selfEntry`. Returns false when the manifest was refused
// (the user has been told through `showMessage`): not XML, no element, an element named
// "timestamp", a path that would leave the launcher's folder, an entry whose size is missing or
// below 1, or a length that is not a decimal number. Throws PassError for an invalid digest
// text or timestamp.
bool parseManifest(const QByteArray& manifest, ManifestEntries& entries, File& selfEntry,
                   const MessageSink& showMessage);

}  // namespace valmora
