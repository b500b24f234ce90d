// Update passes against servers that misbehave on purpose: every pass ends, says plainly what
// went wrong, writes no more than it should, and leaves the player's own files alone.
#include "hostile_server_fixture.h"
#include "integrity_check.h"

#include <bzlib.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <iostream>
#include <thread>

namespace valmora::test {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr std::int64_t kLargeSize = 10000000;  // fetched by a request of its own

EntryOptions large() {
    EntryOptions options;
    options.size = kLargeSize;
    return options;
}

// Marks the entry as publishing its length, which ObjectsStopAtTheirPublishedLength relies on;
// plain options by default.
EntryOptions withLength(EntryOptions options = {}) {
    options.withLength = true;
    return options;
}

// Whole milliseconds, truncated, for the latency lines printed to standard output.
long long milliseconds(Clock::duration duration) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
}

// valmora-update in a child process, its standard error in a file.
struct Updater {
    pid_t pid = -1;
    std::filesystem::path errFile;

    Updater(std::vector<std::string> arguments, std::filesystem::path err)
        : errFile(std::move(err)) {
        // The binary's path goes in front of the arguments as argv[0].
        arguments.insert(arguments.begin(), VALMORA_UPDATE_BINARY);
        pid = ::fork();
        // In the child, standard output is discarded and standard error goes to errFile before
        // execv; if execv fails, the child exits with 127.
        if (pid == 0) {
            std::freopen("/dev/null", "w", stdout);
            std::freopen(errFile.c_str(), "w", stderr);
            std::vector<char*> argv;
            // argv points into the child's own copy of arguments, which lives until execv replaces
            // the process.
            for (std::string& argument : arguments) {
                argv.push_back(argument.data());
            }
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
    }
    // Blocks until the child ends; a child ended by a signal gives -1 instead of an exit code.
    int exitCode() {
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string err() const { return readFile(errFile); }
};

class HostileServer : public HostileServerFixture {
  protected:
    // A script that sends the head and the first 10 bytes of `path`'s reply, then nothing.
    Script stallAt(const std::string& path, std::atomic<bool>* stalled = nullptr) {
        return [this, path, stalled](const Request& request, Reply& reply) {
            // Other paths fall through to the sound handling.
            if (request.path != path) {
                return false;
            }
            const std::string body = request.method == "POST" ? batchReply(batchNames(request.body))
                                                              : areaFile(request.path);
            // The head announces the whole reply's length, so the client keeps waiting for bytes
            // that never come.
            reply.sendHead(200, static_cast<long long>(body.size()));
            reply.send(body.substr(0, 10));
            // The flag is set and the harness queue woken before stalling, so a test's serveUntil
            // notices the stall at once.
            if (stalled) {
                *stalled = true;
                harness.queue.notify();
            }
            reply.stall();
            return true;
        };
    }

    void publishLargeAndSmall() {
        // big.bin, published as large, is fetched alone and small.bin goes in a batch, so both
        // kinds of object request can be stalled.
        area.add("big.bin", randomBytes(1000, 1), large()).add("small.bin", "small object");
        area.writeManifest();
    }
};

// Each stall point pairs a request path with the start expected in the box text: the entry's name
// and a newline, or nothing for the manifest.
const std::vector<std::pair<std::string, QString>> kStallPoints = {
    {"/files.xml", ""},
    {"/big.bin.bz2", "big.bin\n"},
    {"/download.php", "small.bin\n"},
};

TEST_F(HostileServer, AStalledReplyFailsAfterTheStallTime) {
    publishLargeAndSmall();
    for (const auto& [path, boxStart] : kStallPoints) {
        SCOPED_TRACE(path);
        // A new server per point, so only this point stalls.
        serve(stallAt(path));
        // Boxes from the previous point are cleared before this pass.
        harness.view.messages.clear();
        DownloadSettings stallOfTwoSeconds = settings();
        // Two seconds of silence is the limit here; the 20 s bound below only shows that the pass
        // did not hang.
        stallOfTwoSeconds.stallTimeoutSeconds = 2;
        const auto started = Clock::now();
        EXPECT_EQ(harness.run(stallOfTwoSeconds), PassOutcome::Failed);
        EXPECT_LT(Clock::now() - started, 20s);
        ASSERT_EQ(harness.view.messages.size(), 1u);
        EXPECT_EQ(harness.view.messages[0].caption, QStringLiteral("Unable to download..."));
        // The text names the entry, then the stall time from the settings, as in "big.bin\nNo data
        // moved for 2 s".
        EXPECT_TRUE(harness.view.messages[0].text.startsWith(boxStart + "No data moved for 2 s"))
            << harness.view.messages[0].text.toStdString();
        EXPECT_EQ(harness.view.statusText, QStringLiteral("Could not update files"));
        EXPECT_FALSE(hasTemporaryFiles());
    }
}

// The stall rule is no time limit: a reply that keeps moving, however slowly, still arrives.
TEST_F(HostileServer, ASlowButMovingReplyFinishes) {
    // One large object, so its reply comes in a request of its own that the script sends in
    // slices.
    area.add("slow.bin", randomBytes(3000, 4), large());
    area.writeManifest();
    serve([this](const Request& request, Reply& reply) {
        if (request.path != "/slow.bin.bz2") {
            return false;
        }
        const std::string body = areaFile(request.path);
        reply.sendHead(200, static_cast<long long>(body.size()));
        // With a compressed length n the step is n/8 + 1, so eight steps pass n and the reply goes
        // out in at most eight slices, each after 300 ms; n = 100 gives 13-byte slices at 0, 13,
        // ..., 91.
        for (std::size_t at = 0; at < body.size(); at += body.size() / 8 + 1) {
            std::this_thread::sleep_for(300ms);
            reply.send(body.substr(at, body.size() / 8 + 1));
        }
        return true;
    });
    // About 2.7 s in all, never more than 0.3 s without a byte.
    DownloadSettings stallOfTwoSeconds = settings();
    stallOfTwoSeconds.stallTimeoutSeconds = 2;
    EXPECT_EQ(harness.run(stallOfTwoSeconds), PassOutcome::Completed)
        << harness.view.messageLines().join("\n").toStdString();
    // The slowly sent object arrives whole.
    EXPECT_EQ(readFile(client() / "slow.bin"), randomBytes(3000, 4));
}

// Pause, a new pass and closing the window destroy the running pass, waiting for it.
TEST_F(HostileServer, AStopEndsAStalledPassAtOnce) {
    publishLargeAndSmall();
    for (const auto& [path, boxStart] : kStallPoints) {
        SCOPED_TRACE(path);
        std::atomic<bool> stalled{false};
        serve(stallAt(path, &stalled));
        harness.view.messages.clear();
        // The pass is built directly instead of through harness.run, so the test can destroy it
        // while it stalls.
        auto pass =
            std::make_unique<TDownloaderThread>(settings(), &harness.savedTimestamp, harness.queue);
        pass->start();
        // Serve the queue until the script reports the stall, or the pass ends early.
        harness.queue.serveUntil([&] { return stalled.load() || pass->hasEnded(); });
        const auto settled = Clock::now() + 300ms;  // let the pass settle into waiting
        // Then 300 ms more, still serving the queue, unless the pass ends first.
        harness.queue.serveUntil([&] { return Clock::now() > settled || pass->hasEnded(); });
        const auto stoppedAt = Clock::now();
        // Destroying the pass is the stop; latency covers the whole wait in its destructor.
        pass.reset();
        const auto latency = Clock::now() - stoppedAt;
        std::cout << "stop during a stall at " << path << ": " << milliseconds(latency) << " ms\n";
        EXPECT_LT(latency, 5s) << "far below the 30 s stall rule";
        // A stop, even mid-stall, gives the paused status with no box and the controls enabled.
        EXPECT_EQ(harness.view.statusText, QStringLiteral("Download pasued"));
        EXPECT_TRUE(harness.view.messages.empty());
        EXPECT_TRUE(harness.view.controlsEnabled);
        EXPECT_FALSE(hasTemporaryFiles());
    }
}

TEST_F(HostileServer, SigtermEndsTheCommandLineDuringAStall) {
    publishLargeAndSmall();
    std::atomic<bool> stalled{false};
    serve(stallAt("/big.bin.bz2", &stalled));
    // The command-line tool runs against the stalling server as a child process, so the signal
    // reaches only it.
    Updater updater({"--dir", client().string(), base()}, root.path() / "stderr");
    const auto deadline = Clock::now() + 30s;
    // Poll the flag the script sets, for up to 30 s.
    while (!stalled && Clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
    }
    // A short wait so the tool is inside its stalled read when the signal comes.
    std::this_thread::sleep_for(200ms);
    const auto stoppedAt = Clock::now();
    ::kill(updater.pid, SIGTERM);
    // Exit code 3 is expected after the signal; the tool's standard error is shown on failure.
    EXPECT_EQ(updater.exitCode(), 3) << updater.err();
    const auto latency = Clock::now() - stoppedAt;
    std::cout << "SIGTERM during a stall: " << milliseconds(latency) << " ms\n";
    EXPECT_LT(latency, 5s);
    EXPECT_FALSE(hasTemporaryFiles());
}

TEST_F(HostileServer, AnEndlessManifestIsRefusedAtTheLimit) {
    // The same endless reply for every request, the manifest included.
    serve([](const Request& request, Reply& reply) {
        reply.sendHead(200);  // no Content-Length: the reply ends when the server says so
        reply.send("<files>");
        const std::string filler(1 << 20, ' ');
        // Up to 4096 slices of 1 MiB, stopping at the first send that fails.
        for (int mebibytes = 0; mebibytes < 4096 && reply.send(filler); ++mebibytes) {
        }
        return !request.path.empty();
    });
    EXPECT_EQ(harness.run(settings()), PassOutcome::Failed);
    // The pass gives up at 64 MiB with an XML error and writes nothing to the client folder.
    EXPECT_EQ(harness.view.messageLines(),
              QStringList{"Error in XML file!: files.xml is larger than 64 MiB"});
    EXPECT_TRUE(std::filesystem::is_empty(client()));
}

// An endless valid bzip2 stream of zeros, compressed as it is sent.
bool sendEndlessStream(ScriptedServer::Reply& reply) {
    bz_stream stream{};
    // Block size 1 (100 k) keeps compression cheap; up to 16384 rounds of 1 MiB of zeros, 16 GiB
    // in all, are fed.
    BZ2_bzCompressInit(&stream, 1, 0, 0);
    std::string zeros(1 << 20, '\0');
    char out[65536];
    bool open = reply.sendHead(200);
    for (int mebibytes = 0; open && mebibytes < 16384; ++mebibytes) {
        stream.next_in = zeros.data();
        stream.avail_in = static_cast<unsigned int>(zeros.size());
        // Each inner round drains up to 64 KiB of output; BZ_RUN may hold a whole block and
        // produce nothing, which does not count as a failed send.
        while (open && stream.avail_in > 0) {
            stream.next_out = out;
            stream.avail_out = sizeof out;
            BZ2_bzCompress(&stream, BZ_RUN);
            const std::size_t produced = sizeof out - stream.avail_out;
            // open turns false at the first failed send, ending both loops.
            open = produced == 0 || reply.send(std::string(out, produced));
        }
    }
    // The stream is never finished, so the client only ever sees a valid start; returning true
    // claims the request.
    BZ2_bzCompressEnd(&stream);
    return true;
}

TEST_F(HostileServer, ObjectsStopAtTheirPublishedLength) {
    // Every entry publishes its length; endless.bin is also large, so it gets a request of its
    // own.
    area.add("a.bin", "first", withLength())
        .add("bomb.bin", "ten bytes!", withLength())
        .add("c.bin", "third", withLength())
        .add("endless.bin", "twelve bytes", withLength(large()));
    area.writeManifest();
    // bomb.bin's object becomes 64 MiB of zeros in bzip2, far past the ten bytes its entry
    // publishes.
    writeFile(area.objectPath("bomb.bin"), zeroBomb(std::size_t{64} << 20));
    // Only endless.bin's object is replaced by the endless stream; everything else, the bomb
    // included, is served from the area.
    serve([](const Request& request, Reply& reply) {
        return request.path == "/endless.bin.bz2" && sendEndlessStream(reply);
    });

    EXPECT_EQ(harness.run(settings()), PassOutcome::Failed);
    // Both oversize objects fail as hash mismatches, while a.bin and c.bin, listed either side of
    // the bomb, still arrive.
    EXPECT_EQ(harness.view.messageLines(),
              (QStringList{"endless.bin: Hashes mismatch!", "bomb.bin: Hashes mismatch!"}));
    EXPECT_EQ(readFile(client() / "a.bin"), "first");
    EXPECT_EQ(readFile(client() / "c.bin"), "third") << "the entry after the refused one";
    EXPECT_FALSE(std::filesystem::exists(client() / "bomb.bin"));
    EXPECT_FALSE(std::filesystem::exists(client() / "endless.bin"));
    EXPECT_FALSE(hasTemporaryFiles());
    EXPECT_EQ(harness.view.statusText, QStringLiteral("Could not update files"));
    // These failures leave the program running.
    EXPECT_FALSE(harness.view.programEnded);
}

TEST_F(HostileServer, RepliesOtherThan2xxFailNamingTheStatus) {
    area.add("big.bin", "large", large()).add("small.bin", "small");
    area.writeManifest();
    struct Case {
        std::string path;
        int status;
        std::string body;  // "objects": the sound reply's objects
        QString box;
    };
    // Each case: the path to refuse, its status, the body sent with it, and the box text expected
    // after "Unable to download...: ".
    const std::vector<Case> cases = {
        {"/files.xml", 503, "<files/>", "HTTP 503"},
        {"/files.xml", 404, "<html></html>", "HTTP 404"},
        {"/big.bin.bz2", 404, "<html>Not Found</html>", "big.bin\nHTTP 404"},
        {"/download.php", 503, "", "small.bin\nHTTP 503"},
        {"/download.php", 500, "objects", "small.bin\nHTTP 500"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " " + std::to_string(c.status));
        serve([&](const Request& request, Reply& reply) {
            if (request.path != c.path) {
                return false;
            }
            const std::string body =
                c.body == "objects" ? batchReply(batchNames(request.body)) : c.body;
            reply.sendHead(c.status, static_cast<long long>(body.size()));
            reply.send(body);
            return true;
        });
        harness.view.messages.clear();
        // One request at a time: the cases share the client folder, and a batch running beside
        // the refused large object could finish first and leave the next case less to fetch.
        DownloadSettings oneAtATime = settings();
        oneAtATime.parallelRequests = 1;
        EXPECT_EQ(harness.run(oneAtATime), PassOutcome::Failed);
        EXPECT_EQ(harness.view.messageLines(), QStringList{"Unable to download...: " + c.box});
        EXPECT_EQ(harness.view.statusText, QStringLiteral("Could not update files"));
    }
    // No case let small.bin through, so it is never written.
    EXPECT_FALSE(std::filesystem::exists(client() / "small.bin"));
    EXPECT_FALSE(hasTemporaryFiles());
}

TEST_F(HostileServer, UnreadableFilesCostOnlyThemselves) {
    // As many unreadable files as there are checkers, ahead of every other entry.
    const int unreadable = checkerCount();
    for (int i = 0; i < unreadable; ++i) {
        area.add("a" + std::to_string(i) + ".bin", "published " + std::to_string(i));
    }
    // c.cfg and e.cfg are once entries.
    EntryOptions once;
    once.once = true;
    area.add("b.bin", "kept").add("c.cfg", "published defaults", once).add("d.bin", "kept too");
    area.add("e.cfg", "published defaults", once);
    area.writeManifest();
    // Unreadable even for root: a link that loops cannot be opened; reading the start of a
    // process's memory fails.
    for (int i = 0; i < unreadable; ++i) {
        const auto link = client() / ("a" + std::to_string(i) + ".bin");
        // Even indexes loop onto themselves and odd ones point at /proc/self/mem, so a0.bin and
        // a1.bin give the two error texts checked below.
        std::filesystem::create_symlink(i % 2 == 0 ? link : "/proc/self/mem", link);
    }
    writeFile(client() / "b.bin", "kept");
    // c.cfg differs from the published defaults; as a once file it must be neither fetched nor
    // overwritten.
    writeFile(client() / "c.cfg", "the player's settings");
    writeFile(client() / "d.bin", "kept too");
    // e.cfg is unreadable as well, but it is a once file.
    std::filesystem::create_symlink(client() / "e.cfg", client() / "e.cfg");
    std::vector<std::string> asked;
    // Records every name asked for in batches and lets the sound handling answer.
    serve([&](const Request& request, Reply&) {
        if (request.method == "POST") {
            const std::vector<std::string> names = batchNames(request.body);
            asked.insert(asked.end(), names.begin(), names.end());
        }
        return false;
    });

    // Unreadable files are a warning, not a failure: the pass completes with a single box.
    EXPECT_EQ(harness.run(settings()), PassOutcome::Completed)
        << harness.view.messageLines().join("\n").toStdString();
    ASSERT_EQ(harness.view.messages.size(), 1u);
    const QString box = harness.view.messageLines()[0];
    EXPECT_TRUE(
        box.startsWith("Warning: These files could not be checked and will be fetched "
                       "again:\na0.bin: Too many levels of symbolic links\n"))
        << box.toStdString();
    // a1.bin exists only when there are at least two checkers.
    if (unreadable > 1) {
        EXPECT_TRUE(box.contains("\na1.bin: Input/output error")) << box.toStdString();
    }
    EXPECT_TRUE(box.contains("\ne.cfg: Too many levels of symbolic links")) << box.toStdString();
    // Every unreadable file was fetched again, its link replaced by the published bytes.
    for (int i = 0; i < unreadable; ++i) {
        EXPECT_EQ(readFile(client() / ("a" + std::to_string(i) + ".bin")),
                  "published " + std::to_string(i));
    }
    EXPECT_EQ(readFile(client() / "c.cfg"), "the player's settings");
    EXPECT_TRUE(std::filesystem::is_symlink(client() / "e.cfg")) << "an existing once file stays";
    // Only the unreadable entries and e.cfg's object may appear in a batch; b.bin and d.bin match,
    // and c.cfg is kept.
    for (const std::string& name : asked) {
        EXPECT_TRUE(name[0] == 'a' || name == "e.cfg.bz2") << name << " needed no fetching";
    }
}

TEST_F(HostileServer, ABatchCutAnywhereIsAskedAgainFromTheCutEntry) {
    area.add("a.bin", randomBytes(50000, 1))
        .add("b.bin", randomBytes(50000, 2))
        .add("c.bin", randomBytes(50000, 3));
    area.writeManifest();
    // Compressed size of a.bin's object, the unit for the cut points below.
    const std::size_t objectA = readFile(area.objectPath("a.bin")).size();
    const std::vector<std::pair<const char*, std::string>> files = {
        {"a.bin", randomBytes(50000, 1)},
        {"b.bin", randomBytes(50000, 2)},
        {"c.bin", randomBytes(50000, 3)}};
    // Sum of the three objects, exactly the sound batch reply for a, b and c.
    const std::size_t wholeReply = objectA + readFile(area.objectPath("b.bin")).size() +
                                   readFile(area.objectPath("c.bin")).size();
    // Where the reply is cut, and the first name of the batch asked again ("": none).
    const std::vector<std::pair<std::size_t, std::string>> cuts = {
        {objectA / 2, "a.bin.bz2"},  // inside the first object
        {objectA, "b.bin.bz2"},      // between the first and the second
        {objectA + 100, "b.bin.bz2"},
        {wholeReply, ""},  // after the last object, though more was announced
    };
    for (const auto& [cut, firstAskedAgain] : cuts) {
        SCOPED_TRACE(cut);
        // Every cut starts from an empty client folder, so all three must be fetched.
        std::filesystem::remove_all(client());
        std::filesystem::create_directories(client());
        std::vector<std::vector<std::string>> batches;
        // cut = cut copies the structured binding, which C++17 lambdas cannot capture directly.
        serve([&, cut = cut](const Request& request, Reply& reply) {
            if (request.method != "POST") {
                return false;
            }
            batches.push_back(batchNames(request.body));
            // Only the first batch is cut; any later batch gets the sound reply.
            if (batches.size() > 1) {
                return false;
            }
            const std::string body = batchReply(batches.back());
            // The head announces 100 bytes more than the whole reply, so every cut, even after the
            // last object, falls short of the announced length.
            reply.sendHead(200, static_cast<long long>(body.size()) + 100);
            reply.send(body.substr(0, cut));
            return true;
        });
        // A cut batch is not a failure: the pass asks again and completes.
        EXPECT_EQ(harness.run(settings()), PassOutcome::Completed)
            << harness.view.messageLines().join("\n").toStdString();
        for (const auto& [name, content] : files) {
            EXPECT_TRUE(readFile(client() / name) == content) << name;
        }
        // At wholeReply all three objects are complete, so no second batch comes; otherwise it
        // starts at the cut entry: objectA / 2 cuts inside a, while objectA and objectA + 100
        // leave a whole and b cut or unstarted.
        if (firstAskedAgain.empty()) {
            EXPECT_EQ(batches.size(), 1u);
        } else {
            ASSERT_EQ(batches.size(), 2u);
            EXPECT_EQ(batches[1].front(), firstAskedAgain);
        }
        EXPECT_FALSE(hasTemporaryFiles());
    }
}

TEST_F(HostileServer, AFullDiskIsReportedWithTheSystemsReason) {
    // A 1 MiB tmpfs over the client folder; mounting needs privileges, so the test is skipped
    // where it fails.
    if (::mount("tmpfs", client().c_str(), "tmpfs", 0, "size=1m") != 0) {
        GTEST_SKIP() << "cannot mount a small tmpfs here (" << std::strerror(errno)
                     << "); the disk-full case needs one";
    }
    // Detaches the mount however the test leaves; MNT_DETACH does so even while files are still
    // open.
    struct Unmount {
        std::filesystem::path at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{client()};
    // 4 MiB of 'x' cannot fit in 1 MiB.
    area.add("fills.bin", std::string(std::size_t{4} << 20, 'x'));
    area.writeManifest();
    serve();
    EXPECT_EQ(harness.run(settings()), PassOutcome::Failed);
    // The box gives the error code and the entry name, then the system's own text.
    EXPECT_EQ(harness.view.messageLines(), QStringList{"28: fills.bin\nNo space left on device"});
    // Neither the file nor a partial one stays.
    EXPECT_FALSE(std::filesystem::exists(client() / "fills.bin"));
    EXPECT_FALSE(hasTemporaryFiles());
}

TEST_F(HostileServer, AStopDuringTheCheckEndsItWithinAPiece) {
    area.add("huge.bin", "published");
    area.writeManifest();
    // 4 GiB that take seconds to digest; sparse, so they cost no disk.
    writeFile(client() / "huge.bin", "");
    std::filesystem::resize_file(client() / "huge.bin", std::uintmax_t{4} << 30);
    serve();
    std::thread stopper;
    // The stop time is kept as a raw tick count so the stopper thread can store it atomically.
    std::atomic<Clock::rep> stoppedAt{0};
    harness.view.onProgress = [&] {
        // The first progress report of the check starts one stopper; joinable() keeps later
        // reports from starting another.
        if (harness.view.statusText == QStringLiteral("Checking files, please wait...") &&
            !stopper.joinable()) {
            stopper = std::thread([&] {
                // 300 ms lets the check get well into the file before the interruption is asked.
                std::this_thread::sleep_for(300ms);
                stoppedAt = Clock::now().time_since_epoch().count();
                harness.pass->requestInterruption();
            });
        }
    };
    EXPECT_EQ(harness.run(settings()), PassOutcome::Stopped);
    const auto ended = Clock::now();
    ASSERT_TRUE(stopper.joinable());
    stopper.join();
    // Latency runs from the interruption request until run returns.
    const auto latency = ended - Clock::time_point(Clock::duration(stoppedAt.load()));
    std::cout << "stop during the check: " << milliseconds(latency) << " ms\n";
    EXPECT_LT(latency, 3s);
    EXPECT_EQ(harness.view.statusText, QStringLiteral("Download pasued"));
}

TEST_F(HostileServer, ServerTextsAreEscapedOnTheConsole) {
    area.add("a.bin", "a");
    area.writeManifest();
    serve([](const Request& request, Reply& reply) {
        if (request.method != "POST") {
            return false;
        }
        // Instead of objects, the batch reply is a short text laced with terminal control bytes: a
        // window-title sequence ended by BEL, a screen clear and a carriage return.
        const std::string text = "Missing:\x1b]0;owned\x07\x1b[2J\ra.bin.bz2";
        reply.sendHead(200, static_cast<long long>(text.size()));
        reply.send(text);
        return true;
    });
    Updater updater({"--dir", client().string(), base()}, root.path() / "stderr");
    // The tool exits with code 2, and its standard error must carry no raw ESC or BEL byte.
    EXPECT_EQ(updater.exitCode(), 2);
    const std::string err = updater.err();
    EXPECT_EQ(err.find('\x1b'), std::string::npos) << err;
    EXPECT_EQ(err.find('\x07'), std::string::npos) << err;
    // Each control byte appears as a \x escape with two uppercase hex digits, ESC as \x1B and the
    // carriage return as \x0D, and the name loses its .bz2 suffix.
    EXPECT_NE(err.find("Unable to download...: \\x1B]0;owned\\x07\\x1B[2J\\x0Da.bin\n"),
              std::string::npos)
        << err;
}

}  // namespace
}  // namespace valmora::test
