#pragma once

#include <memory>

namespace valmora {

struct LauncherContext;
class TMainForm;
class TSettingsForm;

// The launcher's four window instances, created completely one after the other in the order
// MainForm, SettingsForm, SettingsFormFG, MainFormFG, and destroyed in the reverse order.
class LauncherWindows {
  public:
    explicit LauncherWindows(LauncherContext& context);
    ~LauncherWindows();

    TMainForm& mainForm() const { return *mainForm_; }
    TMainForm& mainFormFG() const { return *mainFormFG_; }

  private:
    std::unique_ptr<TMainForm> mainForm_;
    std::unique_ptr<TSettingsForm> settingsForm_;
    std::unique_ptr<TSettingsForm> settingsFormFG_;
    std::unique_ptr<TMainForm> mainFormFG_;
};

}  // namespace valmora
