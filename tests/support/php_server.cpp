/*
 * Starts PHP's built-in web server as a child process on a loopback port and keeps it running
 * until the object is destroyed. The constructor calls launch. launch picks a port with
 * freeLoopbackPort, forks and execs php, then polls that port until it accepts, the child exits,
 * or ten seconds pass. A false result makes the constructor try again with a new port. The child
 * leads its own process group, so stop can end it and its workers with one signal and then reap
 * it.
 */
#include "php_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace valmora::test {
namespace {

sockaddr_in loopbackAddress(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Probes by opening a real connection and closing it at once, so the server sees a client that
// sends nothing.
bool accepts(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
        return false;
    }
    const sockaddr_in address = loopbackAddress(port);
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

int freeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
        throw std::runtime_error("socket() failed");
    }
    // Port 0 makes the kernel choose an unused port at bind, and getsockname then reads back which
    // one it chose.
    sockaddr_in address = loopbackAddress(0);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        throw std::runtime_error("no free loopback port");
    }
    ::close(fd);
    return ntohs(address.sin_port);
}

PhpServer::PhpServer(const std::string& documentRoot, const std::string& routerScript) {
    // Another process may take the chosen port before PHP binds it; try a few ports.
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (launch(documentRoot, routerScript)) {
            return;
        }
    }
    throw std::runtime_error("PHP's built-in server did not start (is php-cli installed?)");
}

PhpServer::~PhpServer() {
    stop();
}

std::string PhpServer::baseUrl(const std::string& area) const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/" + area;
}

bool PhpServer::launch(const std::string& documentRoot, const std::string& routerScript) {
    port_ = freeLoopbackPort();
    const std::string listen = "127.0.0.1:" + std::to_string(port_);
    pid_ = ::fork();
    if (pid_ < 0) {
        throw std::runtime_error("fork() failed");
    }
    if (pid_ == 0) {
        // A group of its own: the server's workers end with it.
        ::setpgid(0, 0);
        const int devNull = ::open("/dev/null", O_RDWR);
        ::dup2(devNull, STDIN_FILENO);
        ::dup2(devNull, STDOUT_FILENO);
        ::dup2(devNull, STDERR_FILENO);
        // Nothing else of the test program reaches the server (a web engine's pipes among them).
        ::close_range(3, ~0U, 0);
        // Several workers, so that a test can hold one connection while making another.
        ::setenv("PHP_CLI_SERVER_WORKERS", "4", 1);
        if (routerScript.empty()) {
            ::execlp("php", "php", "-S", listen.c_str(), "-t", documentRoot.c_str(), nullptr);
        } else {
            ::execlp("php", "php", "-S", listen.c_str(), "-t", documentRoot.c_str(),
                     routerScript.c_str(), nullptr);
        }
        ::_exit(127);
    }
    ::setpgid(pid_, pid_);  // set on both sides, whichever runs first
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        if (accepts(port_)) {
            return true;
        }
        int status = 0;
        // A child that exits before accepting is reaped here, for instance one whose exec failed
        // and ended with 127. launch then reports failure, so the constructor tries another port.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Still not accepting after ten seconds: the server is stopped so that a retry does not leave
    // it running.
    stop();
    return false;
}

void PhpServer::stop() {
    // pid_ is -1 when nothing runs, so a second call does nothing. The negative pid sends SIGTERM
    // to the whole group, and waitpid then reaps the leader.
    if (pid_ > 0) {
        ::kill(-pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
}

}  // namespace valmora::test
