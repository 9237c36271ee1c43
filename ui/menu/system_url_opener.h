// The desktop's link opener: hands a web address to xdg-open, started directly as a child process (no
// shell sees the address).
#pragma once

#include <string>
#include <vector>

#include "ui/menu/menu_services.h"

namespace gr::LumoUiFramework {

// Only absolute http and https addresses are opened; anything else (another scheme, an address starting
// with "-" that a tool could read as an option, blanks or control characters) is refused.
bool IsOpenableWebAddress(const std::string& url);

class SystemUrlOpener final : public UrlOpener {
public:
    // program: the opener to run ("xdg-open", looked up on PATH).
    explicit SystemUrlOpener(std::string program = "xdg-open") : program_(std::move(program)) {}
    // Starts the opener and does not wait for it (the child is reaped by the next call or at exit of the
    // opener object). False for a refused address or when the program could not start.
    bool OpenURL(const std::string& url) override;
    ~SystemUrlOpener() override;

private:
    void reap();
    std::string program_;
    std::vector<int> children_;
};

}  // namespace gr::LumoUiFramework
