// Arbitrary bytes as "files.xml": the parser refuses or accepts, never crashes, and what it
// accepts keeps the manifest's rules.
#include "client_paths.h"
#include "manifest.h"
#include "pass_error.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace valmora;
    ManifestEntries entries = makeManifestEntries();
    File self;
    const MessageSink ignore = [](const QString&, const QString&, MessageIcon) {};
    bool accepted = false;
    try {
        accepted = parseManifest(
            QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)), entries,
            self, ignore);
    } catch (const PassError&) {
        return 0;  // an invalid digest text or timestamp, as the format says
    }
    if (!accepted) {
        return 0;
    }
    for (const File& entry : entries) {
        if (entry.size < 1 || entry.length < -1 || !isSafeManifestPath(entry.path)) {
            __builtin_trap();
        }
    }
    if (!self.path.isEmpty() && !isSafeManifestPath(self.path)) {
        __builtin_trap();
    }
    return 0;
}
