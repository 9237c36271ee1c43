/*
 * Hands a web address to an opener program as its one argument and remembers the child's process
 * id until it can be collected. Each OpenURL first collects finished children, then checks the
 * address, then spawns.
 */
#include "ui/menu/system_url_opener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>

#include "app/extension_utils.h"

extern char** environ;

namespace gr::LumoUiFramework {

bool IsOpenableWebAddress(const std::string& url) {
    if (!ExtensionUtils::IsValidURL(url)) return false;
    const auto starts = [&url](std::string_view prefix) {
        if (url.size() <= prefix.size()) return false;
        return std::equal(prefix.begin(), prefix.end(), url.begin(), [](char a, char b) {
            return a == (b >= 'A' && b <= 'Z' ? static_cast<char>(b - 'A' + 'a') : b);
        });
    };
    return starts("http://") || starts("https://");
}

bool SystemUrlOpener::OpenURL(const std::string& url) {
    reap();
    if (!IsOpenableWebAddress(url)) return false;
    std::string program = program_;
    std::string address = url;
    char* argv[] = {program.data(), address.data(), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
    children_.push_back(static_cast<int>(child));
    return true;
}

void SystemUrlOpener::reap() {
    std::erase_if(children_, [](int child) {
        int status = 0;
        // waitpid returns 0 while the child still runs, so only running children stay listed.
        return waitpid(static_cast<pid_t>(child), &status, WNOHANG) != 0;
    });
}

SystemUrlOpener::~SystemUrlOpener() {
    for (int child : children_) {
        int status = 0;
        waitpid(static_cast<pid_t>(child), &status, WNOHANG);
    }
}

}  // namespace gr::LumoUiFramework
