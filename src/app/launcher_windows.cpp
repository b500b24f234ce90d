/*
 * Owns the four launcher windows; the three later ones are constructed with the first main form,
 * which alone is shown.
 */
#include "launcher_windows.h"

#include "main_form.h"
#include "settings_form.h"

namespace valmora {

LauncherWindows::LauncherWindows(LauncherContext& context)
    : mainForm_(std::make_unique<TMainForm>(context)),
      settingsForm_(std::make_unique<TSettingsForm>(context, mainForm_.get())),
      settingsFormFG_(std::make_unique<TSettingsForm>(context, mainForm_.get())),
      mainFormFG_(std::make_unique<TMainForm>(context, mainForm_.get())) {
    mainForm_->show();
}

LauncherWindows::~LauncherWindows() {
    // Tears down in reverse creation order, so the first main form, which the others were
    // constructed with, goes last.
    mainFormFG_.reset();
    settingsFormFG_.reset();
    settingsForm_.reset();
    mainForm_.reset();
}

}  // namespace valmora
