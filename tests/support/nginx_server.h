#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace valmora::test {

class TempDir;

// nginx with PHP-FPM from Debian serving `documentRoot` on a free loopback port with the site
// configuration of server/nginx-site.conf, for as long as the object lives. Everything runs as
// the current user; configuration, sockets, pid files, logs and temporary files live in a
// temporary folder. The constructor returns once nginx accepts connections and PHP-FPM listens.
class NginxServer {
  public:
    // Why nginx with PHP-FPM cannot run here (for GTEST_SKIP), or nothing when they can.
    static std::optional<std::string> whyUnavailable();

    explicit NginxServer(const std::filesystem::path& documentRoot);
    ~NginxServer();
    NginxServer(const NginxServer&) = delete;
    NginxServer& operator=(const NginxServer&) = delete;

    int port() const { return port_; }
    // "http://127.0.0.1:PORT/" followed by `area` (which should end with "/").
    std::string baseUrl(const std::string& area = {}) const;
    // The logs of both servers, for a failing test's message.
    std::string logs() const;

  private:
    bool launch(const std::filesystem::path& documentRoot);
    void writeConfiguration(const std::filesystem::path& documentRoot) const;
    void stop();

    std::unique_ptr<TempDir> temp_;
    std::filesystem::path folder_;  // temp_'s path
    pid_t nginx_ = -1;
    pid_t phpFpm_ = -1;
    int port_ = 0;
};

}  // namespace valmora::test
