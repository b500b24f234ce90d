#pragma once

#include <sys/types.h>
#include <string>

namespace valmora::test {

// PHP's built-in web server serving `documentRoot` on a free loopback port, for as long as the
// object lives. The constructor returns once the server accepts connections.
class PhpServer {
  public:
    explicit PhpServer(const std::string& documentRoot, const std::string& routerScript = {});
    ~PhpServer();
    PhpServer(const PhpServer&) = delete;
    PhpServer& operator=(const PhpServer&) = delete;

    int port() const { return port_; }
    // "http://127.0.0.1:PORT/" followed by `area` (which should end with "/").
    std::string baseUrl(const std::string& area = {}) const;

  private:
    bool launch(const std::string& documentRoot, const std::string& routerScript);
    void stop();

    pid_t pid_ = -1;
    int port_ = 0;
};

// A port on 127.0.0.1 that nothing listens on at the moment of the call.
int freeLoopbackPort();

}  // namespace valmora::test
