/*
 * Provides the libcurl callbacks of the manifest request, which write into the public fields of
 * TDownloaderThread. The header callback takes the Content-Length as the maximum of both bars. The
 * body callback appends to manifestBuffer below kManifestSizeLimit and throttles progress reports
 * to reportManifestProgress. Speed formatting and percent-encoding are also here.
 */
#include "http_transfer.h"

#include "downloader_thread.h"
#include "pass_view.h"

#include <cstring>

namespace valmora {

QString formatSpeed(double bytesPerSecond) {
    if (bytesPerSecond < 1000) {
        return QString::asprintf("%.0f B/s", bytesPerSecond);
    }
    if (bytesPerSecond < 1000000) {
        return QString::asprintf("%.0f KB/s", bytesPerSecond * 0.001);
    }
    // For example, 2,500,000 bytes per second is shown as "2.5 MB/s".
    return QString::asprintf("%.1f MB/s", bytesPerSecond * 0.000001);
}

std::size_t onHeaderLine(char* line, std::size_t size, std::size_t count, void* passData) {
    auto* pass = static_cast<TDownloaderThread*>(passData);
    const std::size_t length = size * count;
    const std::string text(line, length);
    // The header name is matched exactly as written; "content-length" is not recognised.
    if (text.find("Content-Length:") != std::string::npos) {
        const std::string value = text.substr(text.find(':') + 1);
        // strtoll skips the space after the colon. A value that is not a number gives 0, which the
        // rest of the code treats as an unknown size.
        const long long announced = std::strtoll(value.c_str(), nullptr, 10);
        const auto max = static_cast<std::uint64_t>(announced);
        pass->manifestAnnounced = max;
        pass->report.setFilePosition(0).setFileMax(max).setTotalPosition(0).setTotalMax(max);
        pass->applyReport();
    }
    // Returning the full length tells libcurl the header was consumed; any other value would abort
    // the transfer.
    return length;
}

std::size_t onManifestData(char* data, std::size_t size, std::size_t count, void* passData) {
    auto* pass = static_cast<TDownloaderThread*>(passData);
    const std::size_t length = size * count;
    if (!pass->transfers.replyIsContent()) {
        // Returning 0 instead of the length makes libcurl abort with a write error, so the body of
        // a non-2xx reply is never kept.
        return 0;
    }
    // The limit is checked before appending, so the buffer never exceeds it. With 10 bytes of room
    // left, a 16-byte piece sets the flag and aborts the transfer.
    if (static_cast<std::size_t>(pass->manifestBuffer.size()) + length >
        static_cast<std::size_t>(kManifestSizeLimit)) {
        pass->manifestTooLarge = true;
        return 0;
    }
    pass->manifestBuffer.append(data, static_cast<qsizetype>(length));
    const auto now = std::chrono::steady_clock::now();
    const auto received = static_cast<std::uint64_t>(pass->manifestBuffer.size());
    // A manifest of a large client arrives in hundreds of pieces: the window hears of them at
    // most every 50 ms, and of the last one.
    if (now - pass->lastManifestReport >= kManifestReportInterval ||
        received == pass->manifestAnnounced) {
        reportManifestProgress(*pass);
    }
    return length;
}

void reportManifestProgress(TDownloaderThread& pass) {
    const auto now = std::chrono::steady_clock::now();
    pass.lastManifestReport = now;
    const auto received = static_cast<std::uint64_t>(pass.manifestBuffer.size());
    pass.manifestShown = received;
    // The speed is the mean since the request began, not the rate of the latest piece.
    const double seconds = secondsBetween(pass.transferStart, now);
    pass.report
        .setDownloadText(QString::asprintf("%.1f MB of %.1f MB", received * 0.000001,
                                           pass.manifestAnnounced * 0.000001))
        .setFilePosition(received)
        .setTotalPosition(received)
        .setSpeedText(formatSpeed(received / seconds));
    pass.applyReport();
}

std::string percentEncode(const std::string& bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(bytes.size() * 3);
    for (unsigned char c : bytes) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
        if (plain) {
            encoded.push_back(static_cast<char>(c));
        } else {
            encoded.push_back('%');
            // The high nibble, then the low nibble: a space (0x20) becomes "%20" and "/" becomes
            // "%2F".
            encoded.push_back(kDigits[c >> 4]);
            encoded.push_back(kDigits[c & 0x0f]);
        }
    }
    return encoded;
}

double secondsBetween(std::chrono::steady_clock::time_point start,
                      std::chrono::steady_clock::time_point now) {
    return std::chrono::duration<double>(now - start).count();
}

}  // namespace valmora
