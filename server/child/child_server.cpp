/*
 * Runs a server program as a child process and watches it through a pipe on its stderr. The
 * constructor does the whole start: scratch folder, arguments, pipe, fork, then a bounded wait for
 * the line that names the port. From then on a reader thread appends the output to log_ under
 * mutex_ and signals changed_, which wakes the constructor's wait and waitForLog(). The exit
 * status is collected in reap(), which sets pid_ to -1, so later calls work from the stored exit
 * code. stop() ends the process group first, because the reader can be joined only once the pipe
 * has no writer left.
 */
#include "server/child/child_server.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>

namespace gr::server {
namespace {

constexpr std::string_view kReadyMarker = "listening on 127.0.0.1:";
constexpr std::size_t kLogKept = 1 << 20;

// The port of the first complete ready line in text, or 0.
std::uint16_t readyPort(const std::string& text) {
    const std::size_t at = text.find(kReadyMarker);
    if (at == std::string::npos) return 0;
    const std::size_t digits = at + kReadyMarker.size();
    const std::size_t end = text.find('\n', digits);
    // The line must be complete: a read can end inside the number, and "…:54" would pass for port
    // 54 when "321" is still to come.
    if (end == std::string::npos) return 0;
    const long port = std::strtol(text.c_str() + digits, nullptr, 10);
    return port > 0 && port <= 65535 ? static_cast<std::uint16_t>(port) : 0;
}

void replaceAll(std::string& text, std::string_view what, const std::string& with) {
    // The search goes on behind the inserted text, so a replacement that itself contains the
    // placeholder is not expanded again.
    for (std::size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += with.size())
        text.replace(at, what.size(), with);
}

}  // namespace

ChildServer::ChildServer(ChildServerSettings settings) : settings_(std::move(settings)) {
    if (!settings_.scratchPrefix.empty()) {
        // mkdtemp() overwrites the six X in place, so afterwards pattern holds the real folder
        // name.
        std::string pattern = (std::filesystem::temp_directory_path() / (settings_.scratchPrefix + "XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            error_ = "cannot make a scratch folder: " + std::string(std::strerror(errno));
            return;
        }
        folder_ = pattern;
    }
    std::vector<std::string> args = settings_.launcher;
    args.insert(args.end(), {settings_.program, "--listen", "127.0.0.1:0"});
    if (settings_.quiet) args.emplace_back("--quiet");
    for (std::string option : settings_.options) {
        if (!folder_.empty()) replaceAll(option, "{dir}", folder_.string());
        args.push_back(std::move(option));
    }
    // Everything the child needs is made before the fork: after it, only async-signal-safe calls.
    std::vector<char*> argv;
    // argv points into the strings of args, so args must not change from here to the exec.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    if (::pipe(out) != 0) {
        error_ = "cannot make a pipe: " + std::string(std::strerror(errno));
        return;
    }
    const pid_t parent = ::getpid();
    const bool endsWithParent = settings_.endsWithParent;
    pid_ = ::fork();
    if (pid_ == 0) {
        // A group of its own: a stop reaches whatever the launcher started too.
        ::setpgid(0, 0);
        if (endsWithParent) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            // The death signal covers only a parent that dies after prctl(). If it died between
            // the fork and that call, the child already has another parent and ends here.
            if (::getppid() != parent) ::_exit(127);
        }
        ::dup2(out[1], STDERR_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    if (pid_ > 0) {
        // Set here too, so a stop right after the fork finds the group whichever side ran first.
        ::setpgid(pid_, pid_);
        group_ = pid_;
    }
    if (pid_ < 0) {
        ::close(out[0]);
        error_ = "cannot fork: " + std::string(std::strerror(errno));
        return;
    }
    reader_ = std::thread([this, fd = out[0]] { readLog(fd); });

    std::unique_lock lock(mutex_);
    // Also wakes when the pipe ends, so a program that fails at once is not waited for until the
    // time limit. After a timeout the child still runs until stop().
    changed_.wait_for(lock, settings_.readyWithin, [this] { return readyPort(log_) != 0 || logEnded_; });
    port_ = readyPort(log_);
    // The lines before the ready line (all of them when there is none).
    std::string started = log_;
    if (port_ != 0) {
        // Finds the newline before the ready line: "a\nlistening on …" yields "a\n", and a ready
        // line that comes first yields nothing.
        const std::size_t lineEnd = log_.rfind('\n', log_.find(kReadyMarker));
        started = lineEnd == std::string::npos ? std::string() : log_.substr(0, lineEnd + 1);
    }
    lock.unlock();
    if (port_ == 0) error_ = settings_.program + " did not say it was listening";
    if (settings_.echoStartLines || port_ == 0) std::fputs(started.c_str(), stderr);
}

ChildServer::~ChildServer() { stop(); }

void ChildServer::readLog(int fd) {
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        std::lock_guard lock(mutex_);
        log_.append(buffer, static_cast<std::size_t>(n));
        // Cutting only at twice the kept size moves the text about once per megabyte instead of on
        // every read.
        if (log_.size() > 2 * kLogKept) log_.erase(0, log_.size() - kLogKept);
        changed_.notify_all();
    }
    ::close(fd);
    std::lock_guard lock(mutex_);
    logEnded_ = true;
    changed_.notify_all();
}

// Without wait this is a poll that leaves pid_ alone while the child runs. Once collected, the pid
// can be given to another process, so it must not be signalled again.
void ChildServer::reap(bool wait) {
    if (pid_ <= 0) return;
    int status = 0;
    pid_t done;
    do {
        done = ::waitpid(pid_, &status, wait ? 0 : WNOHANG);
    } while (done < 0 && errno == EINTR);
    if (done == 0) return;
    if (done == pid_) {
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        endedBy_ = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }
    pid_ = -1;
}

void ChildServer::signal(int signal) const {
    if (pid_ > 0) ::kill(pid_, signal);
}

// Signals the process alone, not its group, and waits without a limit, so the signal has to be one
// that ends it. The group is left for stop().
int ChildServer::kill(int signal) {
    if (pid_ > 0) {
        ::kill(pid_, signal);
        reap(true);
    }
    return exitCode_;
}

void ChildServer::signalGroup(int signal) const {
    if (group_ > 0) ::kill(-group_, signal);
}

int ChildServer::stop(std::chrono::milliseconds grace) {
    if (pid_ > 0) {
        signalGroup(SIGTERM);
        const auto until = std::chrono::steady_clock::now() + grace;
        for (reap(false); pid_ > 0 && std::chrono::steady_clock::now() < until; reap(false))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (pid_ > 0) {
            signalGroup(SIGKILL);
            reap(true);
        }
    }
    // Anything left of the group (a launcher's own child) would hold the pipe open.
    signalGroup(SIGKILL);
    // Cleared so that a second stop() signals nothing and just returns the stored exit code.
    group_ = -1;
    // The pipe ends with the server; what it still held is in the log now.
    if (reader_.joinable()) reader_.join();
    if (!folder_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
        folder_.clear();
    }
    return exitCode_;
}

std::string ChildServer::log() const {
    std::lock_guard lock(mutex_);
    return log_;
}

bool ChildServer::waitForLog(std::string_view text, std::chrono::milliseconds bound) const {
    std::unique_lock lock(mutex_);
    // The text is looked for again because the wait also ends when the log does.
    return changed_.wait_for(lock, bound, [&] { return log_.find(text) != std::string::npos || logEnded_; }) &&
           log_.find(text) != std::string::npos;
}

long ChildServer::rssKb() const {
    if (pid_ <= 0) return 0;
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            long kb = 0;
            status >> kb;
            return kb;
        }
        // Skips the rest of the line, using key as scratch space, so the next read starts at a
        // label.
        std::getline(status, key);
    }
    return 0;
}

}  // namespace gr::server
