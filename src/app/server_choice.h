#pragma once

#include <QString>

namespace valmora {

// "Server.dat" in the launcher's folder remembers the chosen game across runs: one line, the
// game number in decimal, CR LF.

// The remembered game, or kNoGame. A file with no line or more than one line is deleted. A line
// that is not a whole number throws std::runtime_error "Unknown server!" and leaves the file
// as it is. A number that is no game counts as no game.
int readServerChoice(const QString& launcherFolder);

// Remembers `game`, replacing the file atomically. Throws std::runtime_error when it cannot.
void writeServerChoice(const QString& launcherFolder, int game);

// The saved manifest timestamp of a game: "data.dat" in the folder of its client executable
// `clientExe` (backslashes, relative to the launcher's folder); 0 when there is none.
double loadGameTimestamp(const QString& launcherFolder, const QString& clientExe);

}  // namespace valmora
