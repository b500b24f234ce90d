// Arbitrary reply bytes through the object writer against a small download list. The first
// byte sets the size of the pieces the reply arrives in, the second whether a stopped reply is
// followed by a retry from the entry being received (as a batch does). Whatever the
// bytes, a file under its real name always matches its entry, and nothing grows beyond the
// entry's length.
#include "downloader_thread.h"
#include "object_transfer.h"
#include "object_writer.h"
#include "pass_view.h"
#include "ui_call_queue.h"

#include <openssl/md5.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

using namespace valmora;

// A window that shows nothing.
class NullView : public PassView {
  public:
    void setFilePosition(std::uint64_t) override {}
    void setFileMax(std::uint64_t) override {}
    void setTotalPosition(std::uint64_t position) override { totalPosition_ = position; }
    void setTotalMax(std::uint64_t max) override { totalMax_ = max; }
    std::uint64_t totalPosition() const override { return totalPosition_; }
    std::uint64_t totalMax() const override { return totalMax_; }
    void setStatusText(const QString&) override {}
    void setStatusTag(int) override {}
    void setDownloadText(const QString&) override {}
    void setSpeedText(const QString&) override {}
    void setAmountLabelsVisible(bool) override {}
    void setPauseVisible(bool) override {}
    void setControlsEnabled(bool) override {}
    void setClientEnabled(bool) override {}
    void showMessage(const QString&, const QString&, MessageIcon) override {}
    void endProgram() override {}

  private:
    std::uint64_t totalPosition_ = 0, totalMax_ = 0;
};

struct Published {
    QString path;
    std::filesystem::path local;
    std::string content;
};

std::vector<Published> publishedFiles() {
    std::string pattern;
    for (int i = 0; i < 70000; ++i) {
        pattern += static_cast<char>('a' + i % 23);
    }
    return {{QStringLiteral("a.bin"), "a.bin", "alpha alpha alpha"},
            {QStringLiteral("Data\\b.bin"), "Data/b.bin", pattern},
            {QStringLiteral("c.bin"), "c.bin", ""}};
}

FileList downloadList(const std::vector<Published>& files) {
    FileList list;
    for (const Published& file : files) {
        File entry;
        entry.path = file.path;
        entry.size = 100;
        entry.length = static_cast<std::int64_t>(file.content.size());
        MD5(reinterpret_cast<const unsigned char*>(file.content.data()), file.content.size(),
            entry.hash.data());
        list.push_back(entry);
    }
    list.push_back(File());
    return list;
}

std::filesystem::path scratchFolder() {
    char name[] = "/tmp/valmora-fuzz-XXXXXX";
    if (::mkdtemp(name) == nullptr) {
        std::abort();
    }
    return name;
}

std::string contentOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Feeds `reply` from `at` in pieces; returns where the writer stopped the request.
std::size_t feed(ObjectTransfer& transfer, std::string& reply, std::size_t at, std::size_t piece) {
    for (; at < reply.size(); at += piece) {
        const std::size_t n = std::min(piece, reply.size() - at);
        if (onObjectData(reply.data() + at, 1, n, &transfer) != n) {
            return at + n;
        }
    }
    return reply.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::filesystem::path folder = scratchFolder();
    static const std::vector<Published> files = publishedFiles();
    if (size < 2) {
        return 0;
    }
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "Data");
    const std::size_t piece = 1 + (data[0] % 32) * 257;
    const bool retry = (data[1] & 1) != 0;
    std::string reply(reinterpret_cast<const char*>(data) + 2, size - 2);

    UiCallQueue queue;
    NullView view;
    DownloadSettings settings;
    settings.baseAddress = QStringLiteral("http://127.0.0.1:9/");
    settings.launcherFolder = QString::fromStdString(folder.string());
    settings.view = &view;
    double savedTimestamp = 0.0;
    {
        TDownloaderThread pass(settings, &savedTimestamp, queue);
        TransferDriver driver([] { return false; }, std::chrono::seconds(30));
        FileList list = downloadList(files);
        ObjectTransfer transfer(pass, driver, &list.front(), &list.back());
        ObjectWriter& writer = transfer.writer;
        writer.beginRequest();
        std::size_t at = feed(transfer, reply, 0, piece);
        for (int request = 0; retry && request < 4 && at < reply.size(); ++request) {
            if (writer.failed() || transfer.finished()) {
                break;  // the writer failed, or every entry arrived: the request series stops
            }
            if (!writer.refusedOversized() && !writer.replyWasText()) {
                writer.restartCurrentEntry(transfer);
            }
            writer.beginRequest();
            at = feed(transfer, reply, at, piece);
        }
    }
    for (const Published& file : files) {
        const std::filesystem::path local = folder / file.local;
        if (std::filesystem::exists(local) && contentOf(local) != file.content) {
            __builtin_trap();  // a wrong file under the real name
        }
    }
    return 0;
}
