// The platform logger every subsystem writes its plain diagnostic lines through. It can be switched off as a
// whole (release builds without logs); the stderr one serves the program, the recording one the tests.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace gr {

class Logger {
  public:
    virtual ~Logger() = default;

    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool enabled() const { return enabled_; }

    // Writes one line (no newline needed) when the logger is enabled; otherwise drops it.
    void log(std::string_view line) {
        if (enabled_) writeLine(line);
    }

  protected:
    virtual void writeLine(std::string_view line) = 0;

  private:
    bool enabled_ = true;
};

// Lines to the process's standard error, one write per line so lines of two threads never interleave.
class StderrLogger final : public Logger {
  protected:
    void writeLine(std::string_view line) override;
};

// Keeps every line written while enabled, for assertions.
class RecordingLogger final : public Logger {
  public:
    const std::vector<std::string>& lines() const { return lines_; }
    // Whether some line equals text exactly.
    bool has(std::string_view text) const;
    // Whether some line contains fragment.
    bool contains(std::string_view fragment) const;
    void clear() { lines_.clear(); }

  protected:
    void writeLine(std::string_view line) override { lines_.emplace_back(line); }

  private:
    std::vector<std::string> lines_;
};

// The same for loggers written from several threads (servers, network clients): readers get copies.
class SharedRecordingLogger final : public Logger {
  public:
    std::vector<std::string> lines() const;
    bool contains(std::string_view fragment) const;
    // How many lines contain fragment.
    int count(std::string_view fragment) const;

  protected:
    void writeLine(std::string_view line) override;

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

}  // namespace gr
