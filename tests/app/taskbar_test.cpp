// The dock progress of update passes, seen by a second connection on a private session bus
// (ctest runs this program under dbus-run-session), and a launcher without a bus.

#include "image_button.h"
#include "launcher_fixture.h"
#include "launcher_identity.h"
#include "taskbar_progress.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QLabel>
#include <QObject>
#include <QVariantMap>

#include <algorithm>
#include <set>
#include <vector>

namespace valmora::test {

struct Update {
    QString sender;
    QString path;
    QString appUri;
    double progress = -1;
    bool visible = false;
};

// Every Update signal of com.canonical.Unity.LauncherEntry on the bus, from anyone.
class UpdateListener : public QObject {
    Q_OBJECT

  public:
    explicit UpdateListener(const QString& address)
        : bus_(QDBusConnection::connectToBus(address, QStringLiteral("listener"))) {
        connected_ =
            bus_.isConnected() &&
            bus_.connect(QString(), QString(), QStringLiteral("com.canonical.Unity.LauncherEntry"),
                         QStringLiteral("Update"), QStringLiteral("sa{sv}"), this,
                         SLOT(received(QDBusMessage)));
    }
    ~UpdateListener() override { QDBusConnection::disconnectFromBus(QStringLiteral("listener")); }

    bool connected() const { return connected_; }
    std::vector<Update> updates;

  public slots:
    void received(const QDBusMessage& message) {
        const QVariantMap properties = qdbus_cast<QVariantMap>(message.arguments().value(1));
        updates.push_back({message.service(), message.path(),
                           message.arguments().value(0).toString(),
                           properties.value(QStringLiteral("progress"), -1.0).toDouble(),
                           properties.value(QStringLiteral("progress-visible")).toBool()});
    }

  private:
    QDBusConnection bus_;
    bool connected_ = false;
};

namespace {

QString busAddress() {
    return qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
}

// One pass as the dock sees it: the bar appears empty when fetching begins, fills up to the
// full bar as the total bar does, and is cleared at the end. (The end steps set the total bar
// to 1 of 1, position first: the dock gets that position against the old maximum just before
// the bar is cleared.)
void expectPassShape(const std::vector<Update>& pass) {
    ASSERT_GE(pass.size(), 3u);
    EXPECT_TRUE(pass.front().visible);
    EXPECT_EQ(pass.front().progress, 0.0);
    const auto full =
        std::find_if(pass.begin(), pass.end(), [](const Update& u) { return u.progress == 1.0; });
    ASSERT_NE(full, pass.end());
    EXPECT_LE(pass.end() - full, 3);
    for (auto u = pass.begin() + 1; u != full + 1; ++u) {
        EXPECT_GE(u->progress, (u - 1)->progress);
    }
    for (auto u = pass.begin(); u + 1 != pass.end(); ++u) {
        EXPECT_TRUE(u->visible);
    }
    EXPECT_FALSE(pass.back().visible);
}

class TaskbarOnSessionBus : public LauncherFixture {};

TEST_F(TaskbarOnSessionBus, TheDockShowsTheTotalBarWhileFilesAreFetchedAndIsClearedAtTheEnd) {
    ASSERT_FALSE(busAddress().isEmpty()) << "run under dbus-run-session";
    UpdateListener listener(busAddress());
    ASSERT_TRUE(listener.connected());
    addSlowFile();  // 10 MiB served slowly: the bar moves through many values
    rememberGame("1\r\n");
    start();
    ASSERT_NE(controller().taskbarList(), nullptr);
    ASSERT_TRUE(waitForPassEnd());
    const auto ended = [&listener](std::size_t passes) {
        return static_cast<std::size_t>(
                   std::count_if(listener.updates.begin(), listener.updates.end(),
                                 [](const Update& u) { return !u.visible; })) == passes;
    };
    ASSERT_TRUE(waitFor([&] { return ended(2); }, 10000)) << listener.updates.size();

    // The launcher clears the icon when it starts; then the first pass.
    const std::vector<Update> first = listener.updates;
    EXPECT_FALSE(first.front().visible);
    expectPassShape({first.begin() + 1, first.end()});
    EXPECT_TRUE(std::any_of(first.begin(), first.end(),
                            [](const Update& u) { return u.progress > 0.0 && u.progress < 1.0; }));
    EXPECT_EQ(controls().lblStatus->text(),
              QStringLiteral("Download complete, You may start the game"));

    // A second pass reports through the same connection.
    writeFile(muClient() / "Data" / "Item.bmd", "damaged");
    setFaults("{}");
    click(controls().FullCheckBtn);
    ASSERT_TRUE(waitForPassEnd());
    ASSERT_TRUE(waitFor([&] { return ended(3); }, 10000));
    EXPECT_EQ(readFile(muClient() / "Data" / "Item.bmd"), kItemFile);
    expectPassShape(
        {listener.updates.begin() + static_cast<long>(first.size()), listener.updates.end()});

    std::set<QString> senders;
    for (const Update& update : listener.updates) {
        senders.insert(update.sender);
        EXPECT_EQ(update.appUri, QStringLiteral("application://net.valmora.Launcher.desktop"));
        EXPECT_EQ(update.path, QStringLiteral("/net/valmora/Launcher"));
    }
    EXPECT_EQ(senders.size(), 1u);  // one connection for the launcher's life
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
}

class TaskbarWithoutBus : public LauncherFixture {};

TEST_F(TaskbarWithoutBus, APassRunsAsAlwaysAndNothingIsSent) {
    ASSERT_FALSE(busAddress().isEmpty()) << "run under dbus-run-session";
    UpdateListener listener(busAddress());
    ASSERT_TRUE(listener.connected());
    // The launcher finds no bus: no address, no per-user bus, no display to start one from.
    TempDir runtime;
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("DISPLAY");
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime.path().string()));

    rememberGame("1\r\n");
    start();
    EXPECT_EQ(controller().taskbarList(), nullptr);
    ASSERT_TRUE(waitForPassEnd());
    EXPECT_EQ(controls().lblStatus->text(),
              QStringLiteral("Download complete, You may start the game"));
    EXPECT_EQ(readFile(muClient() / "Data" / "Item.bmd"), kItemFile);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
    waitFor([] { return false; }, 300);  // what was sent would have arrived by now
    EXPECT_TRUE(listener.updates.empty());
}

}  // namespace
}  // namespace valmora::test

#include "taskbar_test.moc"
