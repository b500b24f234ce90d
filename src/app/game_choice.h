#pragma once

namespace valmora {

class TMainForm;

// The player chooses game `game` (0 Lineage II, 1 MU Online, 2 Perfect World) with its server
// button: the skin, the buttons' looks and the settings follow, the choice is remembered in
// "Server.dat", and an update pass for the game is posted.
void chooseGame(TMainForm& form, int game);

// Applies the chosen game to the settings (client path, saved timestamp), the news panel, the
// server buttons' pictures and the Settings button.
void applySelection(TMainForm& form);

}  // namespace valmora
