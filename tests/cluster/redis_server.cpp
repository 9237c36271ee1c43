/*
 * Runs a private redis-server as a child process for the tests. Construction makes a temporary
 * folder, then probes for a free port and calls start(), which forks the program and polls it with
 * PING until it answers, exits or runs out of time. pid_ ties the steps together: it is positive
 * only while there is a child to signal and reap, and stop() and a failed start set it back to -1.
 * The port and folder outlive a stop, so a later start() returns at the same address.
 */
#include "tests/cluster/redis_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "server/cluster/redis_link.h"

namespace gr::server::cluster::testing {

namespace {

constexpr const char* kProgram = "redis-server";

// A loopback port nobody listens on right now: bound to port 0, read back, released.
int freeLoopbackPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Stays 0 if bind or getsockname fails, which the constructor counts as a spent attempt.
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(fd);
    return port;
}

// Polls every 10 ms and reaps the child when it ends. A waitpid error also counts as exited, since
// there is then no child left to wait for.
bool exited(pid_t pid, std::chrono::milliseconds within) {
    const auto deadline = std::chrono::steady_clock::now() + within;
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid || done < 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace

bool redisServerInstalled() {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    // Walks the colon-separated entries. For "a:b" (size 3), start goes 0, 2, 4 and the loop ends;
    // find() gives npos for the last entry, which min() turns into the size.
    for (std::size_t start = 0; start <= dirs.size();) {
        const auto end = std::min(dirs.find(':', start), dirs.size());
        const std::filesystem::path candidate = std::filesystem::path(dirs.substr(start, end - start)) / kProgram;
        if (access(candidate.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

RedisServer::RedisServer(std::chrono::milliseconds startTimeout) {
    // mkdtemp replaces the X characters in place, so the string itself becomes the folder's name.
    std::string pattern = (std::filesystem::temp_directory_path() / "gr-redis-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        why_ = "cannot make a temporary folder";
        return;
    }
    folder_ = pattern;
    // A port taken between our probe and Redis's bind fails the start; another port is tried.
    for (int attempt = 0; attempt < 5 && !ready_; ++attempt) {
        port_ = freeLoopbackPort();
        if (port_ != 0) start(startTimeout);
    }
}

// The server is stopped before its working folder is removed, and the error_code overload keeps a
// failed removal from throwing out of the destructor.
RedisServer::~RedisServer() {
    stop();
    if (!folder_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
}

bool RedisServer::launch() {
    pid_ = fork();
    if (pid_ < 0) {
        why_ = "cannot fork";
        return false;
    }
    if (pid_ == 0) {
        // Its log goes nowhere; a failed start shows as a missing PING answer.
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, STDOUT_FILENO);
        // "--daemonize no" keeps the server in the forked process itself, so pid_ is the process
        // that stop() signals.
        std::vector<std::string> args = {kProgram,    "--port",       std::to_string(port_), "--bind", "127.0.0.1",
                                         "--save",    "",             "--appendonly",        "no",     "--dir",
                                         folder_,     "--daemonize",  "no",                  "--logfile", "",
                                         "--loglevel", "warning",     "--protected-mode",    "yes"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        // Reached only if execvp fails. _exit leaves without running the exit handlers or flushing
        // the buffers copied from the test process.
        _exit(127);
    }
    return true;
}

bool RedisServer::waitForPing(std::chrono::milliseconds timeout) {
    RedisLink link({RedisAddress{"127.0.0.1", port_}, std::chrono::milliseconds(200), std::chrono::milliseconds(500),
                    std::chrono::milliseconds(0)});
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        const auto reply = link.run({"PING"});
        if (reply.ok() && reply.reply->text == "PONG") return true;
        int status = 0;
        // This waitpid has already reaped the child, so pid_ is cleared; stop() would otherwise
        // signal a number the system may have given to another process.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {  // it gave up (port taken, bad option)
            pid_ = -1;
            why_ = "redis-server exited at start";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    why_ = "redis-server did not answer PING in time";
    return false;
}

// With a child already running this only reports its state. A failed start ends in stop(), so the
// next attempt begins without a leftover child.
bool RedisServer::start(std::chrono::milliseconds startTimeout) {
    if (pid_ > 0) return ready_;
    ready_ = launch() && waitForPing(startTimeout);
    if (!ready_) stop();
    return ready_;
}

void RedisServer::stop() {
    ready_ = false;
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    if (!exited(pid_, std::chrono::seconds(5))) {
        ::kill(pid_, SIGKILL);
        // SIGKILL cannot be caught or ignored, so this wait may block without a deadline; it also
        // keeps the child from staying a zombie.
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    pid_ = -1;
}

}  // namespace gr::server::cluster::testing
