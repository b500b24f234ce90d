#pragma once

#include <QString>

#include <chrono>
#include <cstddef>
#include <string>

namespace valmora {

class TDownloaderThread;

// Speed text: "%.0f B/s" below 1000, "%.0f KB/s" below 1,000,000, else "%.1f MB/s".
QString formatSpeed(double bytesPerSecond);

// The manifest is read up to this many bytes and refused beyond.
constexpr qsizetype kManifestSizeLimit = qsizetype{64} * 1024 * 1024;

// Header handler of the manifest request: a "Content-Length:" line sets both bars' maximum.
std::size_t onHeaderLine(char* line, std::size_t size, std::size_t count, void* pass);

// Body handler of the manifest request: collects the body and reports amount and mean speed.
// Stops the request when the reply is not a 2xx reply or passes kManifestSizeLimit.
std::size_t onManifestData(char* data, std::size_t size, std::size_t count, void* pass);

// Shows how much of the manifest has arrived: the amount, both bars and the mean speed.
void reportManifestProgress(TDownloaderThread& pass);
constexpr std::chrono::milliseconds kManifestReportInterval{50};

// Percent-encodes every byte other than A-Z, a-z, 0-9, "-", ".", "_" and "~".
std::string percentEncode(const std::string& bytes);

// Seconds from `start` to `now`.
double secondsBetween(std::chrono::steady_clock::time_point start,
                      std::chrono::steady_clock::time_point now);

}  // namespace valmora
