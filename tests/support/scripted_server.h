#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace valmora::test {

// A small HTTP/1.1 server on a loopback port whose replies the test writes byte by byte, for
// servers that misbehave on purpose: stalls, endless replies, wrong statuses, cut connections.
// It serves one connection at a time and closes each after its reply. The destructor stops it,
// also while a reply is stalled or streaming, and joins its thread.
class ScriptedServer {
  public:
    struct Request {
        std::string method;
        std::string path;  // as sent, not decoded
        std::string body;
    };

    // The connection of one request.
    class Reply {
      public:
        Reply(int fd, const std::atomic<bool>& stopping) : fd_(fd), stopping_(stopping) {}
        // Sends the status line and headers; a negative length sends no Content-Length.
        bool sendHead(int status, long long contentLength = -1);
        // False once the client has gone or the server is stopping.
        bool send(const std::string& bytes);
        // Sends nothing until the client goes away or the server stops.
        void stall();
        bool stopping() const { return stopping_.load(); }

      private:
        int fd_;
        const std::atomic<bool>& stopping_;
    };

    using Handler = std::function<void(const Request&, Reply&)>;

    explicit ScriptedServer(Handler handler);
    ~ScriptedServer();
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    std::string baseUrl() const;
    // "METHOD path" of every request so far.
    std::vector<std::string> requests() const;

  private:
    void serve();
    void answer(int fd);

    Handler handler_;
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex logMutex_;
    std::vector<std::string> log_;
    std::thread thread_;
};

}  // namespace valmora::test
