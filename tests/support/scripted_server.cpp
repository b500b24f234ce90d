/*
 * Runs an HTTP server on one background thread, and each reply is written by the test's handler.
 * serve accepts connections one by one and passes each to answer. answer reads the request, logs
 * "METHOD path" under logMutex_ and calls the handler on the server thread. The destructor sets
 * the stopping_ flag, which readRequest and every Reply share by reference. Their waits poll in
 * kPollSliceMs slices and check the flag, so even a stalled reply ends soon after the flag is set.
 */
#include "scripted_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace valmora::test {
namespace {

constexpr int kPollSliceMs = 50;

const char* reasonPhrase(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 404:
            return "Not Found";
        case 503:
            return "Service Unavailable";
        default:
            return "Status";
    }
}

// Reads the request head and its body (by Content-Length); false when the client went away.
bool readRequest(int fd, ScriptedServer::Request& request, const std::atomic<bool>& stopping) {
    std::string data;
    std::size_t headEnd = std::string::npos;
    std::size_t bodyLength = 0;
    char buffer[65536];
    while (!stopping.load()) {
        // Checked before each read, so a request that arrived in one chunk returns without another
        // poll. Example: with the blank line at index 60 and Content-Length 5, the body is bytes
        // 64 to 68, so 69 bytes are needed. Any later bytes are dropped.
        if (headEnd != std::string::npos && data.size() >= headEnd + 4 + bodyLength) {
            request.body = data.substr(headEnd + 4, bodyLength);
            return true;
        }
        pollfd waiting{fd, POLLIN, 0};
        if (::poll(&waiting, 1, kPollSliceMs) <= 0) {
            continue;
        }
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        // recv returns 0 when the client closed the connection and a negative value on error;
        // either way the request goes unanswered.
        if (got <= 0) {
            return false;
        }
        data.append(buffer, static_cast<std::size_t>(got));
        if (headEnd == std::string::npos &&
            (headEnd = data.find("\r\n\r\n")) != std::string::npos) {
            const std::string head = data.substr(0, headEnd);
            const std::size_t space = head.find(' ');
            request.method = head.substr(0, space);
            request.path = head.substr(space + 1, head.find(' ', space + 1) - space - 1);
            // The header is found only in this exact spelling; without it the body is taken as
            // empty. 16 is the length of "Content-Length: ".
            const std::size_t length = head.find("Content-Length: ");
            if (length != std::string::npos) {
                bodyLength = std::strtoull(head.c_str() + length + 16, nullptr, 10);
            }
        }
    }
    return false;
}

}  // namespace

bool ScriptedServer::Reply::sendHead(int status, long long contentLength) {
    std::string head = "HTTP/1.1 " + std::to_string(status) + " " + reasonPhrase(status) +
                       "\r\nConnection: close\r\nContent-Type: application/octet-stream\r\n";
    if (contentLength >= 0) {
        head += "Content-Length: " + std::to_string(contentLength) + "\r\n";
    }
    return send(head + "\r\n");
}

bool ScriptedServer::Reply::send(const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        if (stopping_.load()) {
            return false;
        }
        pollfd waiting{fd_, POLLOUT, 0};
        if (::poll(&waiting, 1, kPollSliceMs) <= 0) {
            continue;
        }
        // MSG_NOSIGNAL turns a write to a closed connection into an error result instead of a
        // SIGPIPE that would end the test program. A partial send leaves the rest for the next
        // round.
        const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

void ScriptedServer::Reply::stall() {
    char byte;
    while (!stopping_.load()) {
        pollfd waiting{fd_, POLLIN, 0};
        // The peek consumes nothing, and a result of 0 means the client closed its side.
        if (::poll(&waiting, 1, kPollSliceMs) > 0 && ::recv(fd_, &byte, 1, MSG_PEEK) <= 0) {
            return;  // the client has gone
        }
    }
}

ScriptedServer::ScriptedServer(Handler handler) : handler_(std::move(handler)) {
    // Binding port 0 lets the kernel pick a free port, which getsockname reads back. SOCK_CLOEXEC
    // keeps the socket out of programs started with exec.
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listenFd_, 8) != 0 ||
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("cannot listen on a loopback port");
    }
    port_ = ntohs(address.sin_port);
    // The thread starts last, once listenFd_ is ready, because serve polls it.
    thread_ = std::thread([this] { serve(); });
}

ScriptedServer::~ScriptedServer() {
    // The flag is set before the join so that every polling loop ends. The listening socket is
    // closed only once the thread no longer polls it.
    stopping_ = true;
    thread_.join();
    ::close(listenFd_);
}

std::string ScriptedServer::baseUrl() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/";
}

std::vector<std::string> ScriptedServer::requests() const {
    std::lock_guard<std::mutex> lock(logMutex_);
    return log_;
}

void ScriptedServer::serve() {
    while (!stopping_.load()) {
        pollfd waiting{listenFd_, POLLIN, 0};
        if (::poll(&waiting, 1, kPollSliceMs) <= 0) {
            continue;
        }
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
            answer(fd);
            ::close(fd);
        }
    }
}

void ScriptedServer::answer(int fd) {
    Request request;
    // A request that is not received in full is neither logged nor answered.
    if (!readRequest(fd, request, stopping_)) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(logMutex_);
        log_.push_back(request.method + " " + request.path);
    }
    Reply reply(fd, stopping_);
    // The handler may block the server thread for as long as it likes. Afterwards the write side
    // is shut down so the client sees the reply end.
    handler_(request, reply);
    ::shutdown(fd, SHUT_WR);
}

}  // namespace valmora::test
