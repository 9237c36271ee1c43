/*
 * Sends log lines to standard error or keeps them in memory for searching. The shared recorder
 * takes its mutex for every access to the stored lines, while the plain recorder has no locking.
 */
#include "platform/log.h"

#include <unistd.h>

#include <string>

namespace gr {

void StderrLogger::writeLine(std::string_view line) {
    std::string out;
    out.reserve(line.size() + 1);
    out.append(line);
    out.push_back('\n');
    const char* data = out.data();
    std::size_t left = out.size();
    // write may take only part of the buffer: if 6 of 10 bytes go out, the next round sends the
    // remaining 4.
    while (left > 0) {
        const ssize_t written = ::write(STDERR_FILENO, data, left);
        if (written <= 0) return;  // nowhere to report a failing stderr
        data += written;
        left -= static_cast<std::size_t>(written);
    }
}

bool RecordingLogger::has(std::string_view text) const {
    for (const auto& line : lines_)
        if (line == text) return true;
    return false;
}

bool RecordingLogger::contains(std::string_view fragment) const {
    for (const auto& line : lines_)
        if (line.find(fragment) != std::string::npos) return true;
    return false;
}

std::vector<std::string> SharedRecordingLogger::lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

// Takes no lock itself, because count() locks the same non-recursive mutex.
bool SharedRecordingLogger::contains(std::string_view fragment) const { return count(fragment) > 0; }

int SharedRecordingLogger::count(std::string_view fragment) const {
    std::lock_guard lock(mutex_);
    int n = 0;
    // Adds one per matching line, however often the fragment occurs in it.
    for (const auto& line : lines_) n += line.find(fragment) != std::string::npos;
    return n;
}

void SharedRecordingLogger::writeLine(std::string_view line) {
    std::lock_guard lock(mutex_);
    lines_.emplace_back(line);
}

}  // namespace gr
