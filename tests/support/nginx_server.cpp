/*
 * Starts a throwaway nginx with PHP-FPM for tests. The constructor writes both configurations into
 * a temporary folder, taking the site block from NGINX_SITE_CONFIG with its port, web root and
 * FastCGI socket replaced. It then launches each server in its own process group and waits until
 * the socket exists and the port accepts connections, retrying on a new port up to five times.
 * stop, also run by the destructor, ends both groups, and logs gathers the four log files for
 * failure messages.
 */
#include "nginx_server.h"

#include "php_server.h"
#include "temp_dir.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace valmora::test {
namespace {

namespace fs = std::filesystem;

const char kNginx[] = "/usr/sbin/nginx";

// Debian names PHP-FPM after its PHP version (php-fpm8.2 on Debian 12).
std::optional<fs::path> phpFpmExecutable() {
    // An unreadable /usr/sbin sets error and ends the loop, giving nullopt instead of throwing;
    // with several versions installed, the first match in directory order wins.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/usr/sbin", error)) {
        if (entry.path().filename().string().rfind("php-fpm", 0) == 0) {
            return entry.path();
        }
    }
    return std::nullopt;
}

bool acceptsConnections(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
        return false;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

// Throws when the anchor text is missing, so a changed site file fails loudly instead of running
// with the site's own listen, root or socket.
std::string replaceOnce(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    if (at == std::string::npos) {
        throw std::runtime_error("server/nginx-site.conf no longer holds \"" + from + "\"");
    }
    return text.replace(at, from.size(), to);
}

// Starts `arguments` in a process group of its own, its output going to `log`.
pid_t startInOwnGroup(const std::vector<std::string>& arguments, const fs::path& log) {
    // Parent and child both call setpgid, so the group exists whichever runs first, before
    // stopGroup may signal it.
    const pid_t pid = ::fork();
    if (pid < 0) {
        throw std::runtime_error("fork() failed");
    }
    // In the child, stdin comes from /dev/null, stdout and stderr append to the log, and
    // descriptors from 3 up are closed so the server inherits none of the test's.
    if (pid == 0) {
        ::setpgid(0, 0);
        const int devNull = ::open("/dev/null", O_RDONLY);
        const int output = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        ::dup2(devNull, STDIN_FILENO);
        ::dup2(output, STDOUT_FILENO);
        ::dup2(output, STDERR_FILENO);
        ::close_range(3, ~0U, 0);
        // execv does no PATH search, so arguments[0] must be a full path; if exec fails the child
        // exits with 127.
        std::vector<char*> argv;
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::setpgid(pid, pid);
    return pid;
}

// Ends the process group of `pid` (the server and its workers) and reaps the leader.
void stopGroup(pid_t& pid) {
    // A nonpositive pid means never started or already reaped, so stop may run more than once.
    if (pid <= 0) {
        return;
    }
    ::kill(-pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    ::kill(-pid, SIGKILL);  // a worker that outlived its master
    // -1 marks the group as handled, so later calls return at once.
    pid = -1;
}

// Non-blocking check: reaps the leader if it has ended and marks it -1; a pid that is already
// nonpositive counts as ended.
bool exited(pid_t& pid) {
    if (pid > 0 && ::waitpid(pid, nullptr, WNOHANG) == pid) {
        pid = -1;
        return true;
    }
    return pid <= 0;
}

}  // namespace

// Checks only that the executables exist; the test fixture uses the returned reason to skip.
std::optional<std::string> NginxServer::whyUnavailable() {
    if (!fs::exists(kNginx)) {
        return std::string("nginx is not installed (Debian package nginx)");
    }
    if (!phpFpmExecutable()) {
        return std::string("PHP-FPM is not installed (Debian package php-fpm)");
    }
    return std::nullopt;
}

NginxServer::NginxServer(const fs::path& documentRoot) {
    if (auto why = whyUnavailable()) {
        throw std::runtime_error(*why);
    }
    // The folder holds configurations, socket, pid files, temp paths and logs, and lives as long
    // as the server does.
    temp_ = std::make_unique<TempDir>();
    folder_ = temp_->path();
    // Another process may take the chosen port before nginx binds it; try a few ports.
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (launch(documentRoot)) {
            return;
        }
    }
    // Collected before stop so the exception shows why nginx or PHP-FPM did not come up.
    const std::string log = logs();
    stop();
    throw std::runtime_error("nginx with PHP-FPM did not start:\n" + log);
}

NginxServer::~NginxServer() {
    stop();
}

std::string NginxServer::baseUrl(const std::string& area) const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/" + area;
}

std::string NginxServer::logs() const {
    std::string text;
    // Each log is headed "== name" so the four can be told apart in a failure message.
    for (const char* log : {"nginx-error.log", "nginx.out", "php-fpm.log", "php-fpm.out"}) {
        text += std::string("== ") + log + "\n" + readFile(folder_ / log);
    }
    return text;
}

void NginxServer::writeConfiguration(const fs::path& documentRoot) const {
    const bool root = ::geteuid() == 0;
    const std::string dir = folder_.string();
    std::string site = readFile(NGINX_SITE_CONFIG);
    // Pins nginx to loopback on the chosen port, serves documentRoot and points FastCGI at this
    // instance's own PHP-FPM socket.
    site = replaceOnce(site, "listen 80;", "listen 127.0.0.1:" + std::to_string(port_) + ";");
    site = replaceOnce(site, "root /srv/valmora;", "root " + documentRoot.string() + ";");
    site = replaceOnce(site, "unix:/run/php/php8.2-fpm.sock", "unix:" + dir + "/php-fpm.sock");

    std::ofstream nginx(folder_ / "nginx.conf");
    // Run as root, nginx would hand its workers to "nobody", who cannot reach this folder.
    nginx << (root ? "user root root;\n" : "") << "daemon off;\n"
          << "worker_processes 2;\n"
          << "pid " << dir << "/nginx.pid;\n"
          << "error_log " << dir << "/nginx-error.log;\n"
          << "events { worker_connections 256; }\n"
          << "http {\n"
          << "    access_log off;\n"
          << "    include /etc/nginx/mime.types;\n"
          << "    default_type application/octet-stream;\n";
    // Every temp path lies in the folder, so nginx writes request bodies and buffers only there.
    for (const char* temp : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"}) {
        nginx << "    " << temp << "_temp_path " << dir << "/" << temp << ";\n";
    }
    // The edited site text goes inside the http block before it closes.
    nginx << site << "}\n";

    std::ofstream fpm(folder_ / "php-fpm.conf");
    // A static pool of four children; daemonize = no keeps PHP-FPM as the process startInOwnGroup
    // returned, so exited and stopGroup can track it.
    fpm << "[global]\n"
        << "pid = " << dir << "/php-fpm.pid\n"
        << "error_log = " << dir << "/php-fpm.log\n"
        << "daemonize = no\n"
        << "[area]\n"
        << (root ? "user = root\n" : "") << "listen = " << dir << "/php-fpm.sock\n"
        << "pm = static\n"
        << "pm.max_children = 4\n";
}

bool NginxServer::launch(const fs::path& documentRoot) {
    // A fresh port for each try; another process can still take it before nginx binds, which shows
    // up as nginx exiting.
    port_ = freeLoopbackPort();
    writeConfiguration(documentRoot);
    const fs::path socket = folder_ / "php-fpm.sock";
    std::vector<std::string> fpm = {phpFpmExecutable()->string(), "--nodaemonize", "--fpm-config",
                                    (folder_ / "php-fpm.conf").string()};
    if (::geteuid() == 0) {
        fpm.push_back("--allow-to-run-as-root");
    }
    // PHP-FPM's configuration does not depend on the port, so one still running from an earlier
    // try is reused.
    if (phpFpm_ <= 0) {
        phpFpm_ = startInOwnGroup(fpm, folder_ / "php-fpm.out");
    }
    nginx_ = startInOwnGroup(
        {kNginx, "-p", folder_.string(), "-e", (folder_ / "nginx-error.log").string(), "-c",
         (folder_ / "nginx.conf").string()},
        folder_ / "nginx.out");
    // Polls every 20 ms for up to 10 seconds. Either process ending cuts the try short, and
    // readiness needs both the socket file and an accepted connection.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        if (exited(phpFpm_)) {
            return false;
        }
        if (exited(nginx_)) {
            return false;  // most likely the port was taken
        }
        if (fs::exists(socket) && acceptsConnections(port_)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // On timeout only nginx is stopped; PHP-FPM stays up for the next try or for stop.
    stopGroup(nginx_);
    return false;
}

// Each group is ended only if it is still recorded as running.
void NginxServer::stop() {
    stopGroup(nginx_);
    stopGroup(phpFpm_);
}

}  // namespace valmora::test
