#pragma once

#include <filesystem>

namespace valmora {

// "data.dat": the newest timestamp of the last manifest a pass applied completely, 8 bytes,
// little-endian bit pattern of a double. It lies in the folder of the game's client executable.

// The saved value; 0.0 when the file does not exist. A shorter file is read as its bytes
// followed by zeros, a longer one by its first 8 bytes.
double loadSavedTimestamp(const std::filesystem::path& stateFile);

// Writes the value. The file is replaced atomically (a temporary sibling renamed over it), so a
// crash never leaves a torn state file. Throws PassError when it cannot be written.
void storeSavedTimestamp(const std::filesystem::path& stateFile, double newest);

}  // namespace valmora
