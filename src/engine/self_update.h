#pragma once

#include "file_entry.h"

#include <QString>
#include <QStringList>

namespace valmora {

class TDownloaderThread;

// Brings the running launcher in line with the manifest's "self" entry. The new executable is
// fetched beside the running one as "<executable>.new", checked against its digest and renamed
// over the running executable (the running program keeps its own copy open); the front end
// then starts it once the old launcher has closed.
// Returns 0 when the launcher already matches, 1 when it has been replaced and must restart,
// -1 when fetching failed or the digest differed (status 3 has been shown, nothing installed).
int updateSelf(TDownloaderThread& pass, const File& selfEntry);

// Replaces the current process with `executable`, passing `arguments` (argv[0] first).
// Returns only when that fails.
void execReplacedLauncher(const QString& executable, const QStringList& arguments);

}  // namespace valmora
