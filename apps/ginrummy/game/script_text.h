// The text forms the table's and the menu's scripts share: a step trimmed of blanks, and a number of
// seconds on the virtual clock.
#pragma once

#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>
#include <system_error>

namespace gr::script {

inline std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// A finite number from 0 to maxSeconds written whole, or nothing.
inline std::optional<double> parseSeconds(std::string_view text, double maxSeconds) {
    double value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end || !std::isfinite(value) || value < 0 ||
        value > maxSeconds)
        return std::nullopt;
    return value;
}

}  // namespace gr::script
