#pragma once

#include "launcher_application.h"
#include "launcher_context.h"
#include "launcher_windows.h"
#include "main_controller.h"
#include "main_controls.h"
#include "main_form.h"
#include "php_server.h"
#include "temp_dir.h"
#include "update_area.h"

#include <QStringList>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace valmora::test {

// A launcher folder, an update area with a MU Online client served by PHP's built-in server on
// loopback (through the fault router), and a launcher context whose desktop services record
// what the window asks of them.
class LauncherFixture : public ::testing::Test {
  public:
    // Runs the event loop until `done` holds; false when `milliseconds` passed first.
    static bool waitFor(const std::function<bool()>& done, int milliseconds = 60000);

  protected:
    LauncherFixture();
    ~LauncherFixture() override;

    std::filesystem::path launcherFolder() const { return root.path() / "launcher"; }
    std::filesystem::path muClient() const { return launcherFolder() / "MU Valmora"; }
    // Writes the bytes of "Server.dat" in the launcher's folder.
    void rememberGame(const std::string& bytes) const;
    void setFaults(const std::string& json) const;
    // Adds "MU Valmora\Data\World.map" (10 MiB that do not compress, fetched as one object) to the
    // area, served slowly; returns its content.
    std::string addSlowFile();

    // Creates the four windows (with the remembered game, if any).
    LauncherWindows& start();
    TMainForm& form() const { return windows_->mainFormFG(); }
    TMainForm& background() const { return windows_->mainForm(); }
    MainControls& controls() const { return form().controls(); }
    MainController& controller() const { return form().controller(); }

    // Runs the event loop until the current pass has ended and its end has been handled.
    bool waitForPassEnd();
    // The test program's application object, which shows errors that escape a handler.
    static LauncherApplication& application();
    // Presses and releases the left button on `control`'s centre.
    static void click(QWidget* control);
    // The picture `number` of the launcher's image pack.
    PngImage packImage(int number) const;

    TempDir root;
    UpdateArea mu;
    std::unique_ptr<PhpServer> server;
    LauncherContext context;

    QStringList messages;  // every box shown, as "CAPTION: text"
    std::vector<int> exitCodes;
    std::vector<QUrl> openedUrls;
    QStringList clientStarts;    // clientExe of every start
    QString clientStartFailure;  // what the recorded start answers
    int systemMoves = 0;

  private:
    std::unique_ptr<LauncherWindows> windows_;
};

// Content of the MU Online client in the fixture's area.
extern const std::string kMainExe;
extern const std::string kItemFile;

}  // namespace valmora::test
