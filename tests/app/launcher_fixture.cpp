/*
 * Builds a throwaway launcher folder and an update area holding a small MU Online client, serves
 * the area with PHP through the fault router, and points a LauncherContext at it. Every desktop
 * service in the context is replaced by a lambda that records into a fixture field, so tests can
 * check messages, exits, URLs, client starts and window moves. A test writes any remembered game
 * or faults first, then calls start() to build the windows, then drives the event loop with
 * waitFor or waitForPassEnd. The destructor drops the windows before clearing the error display
 * and WINEPREFIX.
 */
#include "launcher_fixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMouseEvent>
#include <QTest>

namespace valmora::test {

const std::string kMainExe = "MZ the client of MU Online";
// 200000 bytes of 'i' plus the 10-byte tail "item table", 200010 bytes in all.
const std::string kItemFile = std::string(200000, 'i') + "item table";

LauncherFixture::LauncherFixture() : mu(root.path() / "area" / "clients" / "mu") {
    std::filesystem::create_directories(launcherFolder());
    // The settings window reads the Wine prefix's registry: never the user's own.
    qputenv("WINEPREFIX", QByteArray::fromStdString((root.path() / "wine-prefix").string()));
    mu.add("MU Valmora\\Main.exe", kMainExe)
        .add("MU Valmora\\Data\\Item.bmd", kItemFile)
        .add("MU Valmora\\Data\\Local\\Text.bmd", "texts of the game");
    // Written after all three files have been added, so the manifest lists each of them.
    mu.writeManifest();
    server = std::make_unique<PhpServer>((root.path() / "area").string(), VALMORA_FAULT_ROUTER);

    const QString base = QString::fromStdString(server->baseUrl());
    context.launcherFolder = QString::fromStdString(launcherFolder().string());
    context.regionUrls = makeRegionUrls(base, base + QStringLiteral("full/"));
    context.updatePublicKey.clear();  // the fixture's area is unsigned, whatever the build's key
    context.webSites = {QStringLiteral("https://site.test"),
                        {QStringLiteral("https://l2.test"), QStringLiteral("https://mu.test"),
                         QStringLiteral("https://pw.test")}};
    context.services.showMessage = [this](const QString& text, const QString& caption,
                                          MessageIcon) { messages.append(caption + ": " + text); };
    context.services.exitProcess = [this](int code) { exitCodes.push_back(code); };
    context.services.openUrl = [this](const QUrl& address) { openedUrls.push_back(address); };
    // Records only the executable and answers with clientStartFailure, which a test sets before
    // the start to choose the outcome.
    context.services.startClient = [this](const QString&, const QString& clientExe) {
        clientStarts.append(clientExe);
        return clientStartFailure;
    };
    context.services.startSystemMove = [this](QWidget*) { ++systemMoves; };
    application().setErrorDisplay([this](const QString& message) { context.showError(message); });
}

LauncherApplication& LauncherFixture::application() {
    return *static_cast<LauncherApplication*>(QCoreApplication::instance());
}

LauncherFixture::~LauncherFixture() {
    // The windows go first, while the error display and the prefix they may still use are in
    // place.
    windows_.reset();
    application().setErrorDisplay({});
    qunsetenv("WINEPREFIX");
    // Events left for windows that no longer exist must not reach the next test.
    QCoreApplication::removePostedEvents(nullptr);
}

void LauncherFixture::rememberGame(const std::string& bytes) const {
    writeFile(launcherFolder() / "Server.dat", bytes);
}

void LauncherFixture::setFaults(const std::string& json) const {
    writeFile(root.path() / "faults.json", json);
}

std::string LauncherFixture::addSlowFile() {
    // Above the large-object threshold: fetched alone.
    const std::string bytes = randomBytes(10 << 20, 7);
    mu.add("MU Valmora\\Data\\World.map", bytes);
    mu.writeManifest();
    // The fault router matches the served object's path: backslashes become slashes and ".bz2" is
    // appended.
    setFaults(R"({"slow": ["/clients/mu/MU Valmora/Data/World.map.bz2"]})");
    return bytes;
}

LauncherWindows& LauncherFixture::start() {
    windows_ = std::make_unique<LauncherWindows>(context);
    return *windows_;
}

bool LauncherFixture::waitFor(const std::function<bool()>& done, int milliseconds) {
    QDeadlineTimer deadline(milliseconds);
    // The condition is checked before the deadline, so one that already holds returns true without
    // processing any event; each round processes events for at most 20 ms.
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

bool LauncherFixture::waitForPassEnd() {
    const bool ended = waitFor([this] {
        const TDownloaderThread* pass = controller().downloader();
        // The pass must exist, report its end, and have its thread finished.
        return pass != nullptr && pass->hasEnded() && pass->isFinished();
    });
    // One more round delivers the queued end of the pass to the controller before the test goes
    // on.
    QCoreApplication::processEvents();  // the pass's end reaches the controller
    return ended;
}

void LauncherFixture::click(QWidget* control) {
    QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
}

PngImage LauncherFixture::packImage(int number) const {
    PngImage image;
    background().imagePack.GetImage(number, image);
    return image;
}

}  // namespace valmora::test
