/*
 * Turns a font name into a face and a face into the path of a DejaVu file. A lookup tries the
 * configured folder, then fontconfig through the fc-match program, then the Debian folder, and
 * accepts only a regular file with the exact expected name. Results are remembered per face, so
 * the child process is not started for every text drawn.
 */
#include "platform/sdl/font_locator.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <vector>

extern char** environ;

namespace gr {

namespace {

// Changes ASCII letters only, so other bytes pass through and the locale has no effect.
std::string lowerCase(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string familyName(FontFamily family) {
    switch (family) {
        case FontFamily::Mono:
            return "DejaVu Sans Mono";
        case FontFamily::Serif:
            return "DejaVu Serif";
        case FontFamily::Sans:
            break;
    }
    return "DejaVu Sans";
}

// fontconfig's style name for the face, as the DejaVu files declare it.
std::string styleName(const FontFace& face) {
    const char* slanted = face.family == FontFamily::Serif ? "Italic" : "Oblique";
    if (face.bold && face.italic) return std::string("Bold ") + slanted;
    if (face.bold) return "Bold";
    if (face.italic) return slanted;
    return "Book";
}

// The error_code overload makes a missing or unreadable path count as false instead of throwing.
bool isRegularFile(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

}  // namespace

// Mono is tested first, so "DejaVuSansMono-BoldOblique" gives Mono, bold and italic. A name
// holding both "sans" and "serif" stays with the default family.
FontFace faceFromName(std::string_view fontName) {
    const std::string name = lowerCase(fontName);
    FontFace face;
    if (name.find("mono") != std::string::npos)
        face.family = FontFamily::Mono;
    else if (name.find("serif") != std::string::npos && name.find("sans") == std::string::npos)
        face.family = FontFamily::Serif;
    face.bold = name.find("bold") != std::string::npos;
    face.italic = name.find("italic") != std::string::npos || name.find("oblique") != std::string::npos;
    return face;
}

// A bold italic Serif face gives "DejaVuSerif-BoldItalic.ttf", while an italic Sans face gives
// "DejaVuSans-Oblique.ttf".
std::string fontFileName(const FontFace& face) {
    std::string name = face.family == FontFamily::Mono    ? "DejaVuSansMono"
                       : face.family == FontFamily::Serif ? "DejaVuSerif"
                                                          : "DejaVuSans";
    if (face.bold || face.italic) {
        name += '-';
        if (face.bold) name += "Bold";
        if (face.italic) name += face.family == FontFamily::Serif ? "Italic" : "Oblique";
    }
    return name + ".ttf";
}

FontLocator::FontLocator(std::string fontDir, bool useFontconfig)
    : fontDir_(std::move(fontDir)), useFontconfig_(useFontconfig) {}

FontLocator FontLocator::fromEnvironment() {
    const char* dir = std::getenv("GR_FONT_DIR");
    return FontLocator(dir != nullptr ? std::string(dir) : std::string());
}

// Misses are stored as well, so a font installed later is not noticed by this locator.
std::optional<std::filesystem::path> FontLocator::find(const FontFace& face) {
    auto it = found_.find(face);
    if (it == found_.end()) it = found_.emplace(face, lookup(face)).first;
    return it->second;
}

std::optional<std::filesystem::path> FontLocator::lookup(const FontFace& face) const {
    const std::string fileName = fontFileName(face);
    if (!fontDir_.empty()) {
        const std::filesystem::path candidate = std::filesystem::path(fontDir_) / fileName;
        if (isRegularFile(candidate)) return candidate;
    }
    if (useFontconfig_) {
        // fc-match always answers with its closest font; only the DejaVu file of this very face counts,
        // so a missing bold face falls back to synthetic bold rather than to another family.
        const auto matched = fcMatchFile(familyName(face.family) + ":style=" + styleName(face));
        if (matched && matched->filename() == fileName && isRegularFile(*matched)) return matched;
    }
    const std::filesystem::path debian = std::filesystem::path(std::string(kDebianFolder)) / fileName;
    if (isRegularFile(debian)) return debian;
    return std::nullopt;
}

// Runs fc-match with its output on a pipe and returns the path it prints, or nothing if any step
// fails. Blocks until the child ends.
std::optional<std::filesystem::path> fcMatchFile(const std::string& pattern) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The duplicate on standard output does not inherit close-on-exec, so it is the one pipe end
    // the child keeps.
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::string program = "fc-match", formatFlag = "-f", fileField = "%{file}", query = pattern;
    // No shell is involved: the pattern travels as a single argument, so spaces as in "Bold
    // Oblique" need no quoting.
    std::array<char*, 5> argv{program.data(), formatFlag.data(), fileField.data(), query.data(), nullptr};
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, "fc-match", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write end, or read() would never report end of file after the child
    // exits.
    close(fds[1]);
    std::string output;
    if (spawned == 0) {
        std::array<char, 512> buffer{};
        for (;;) {
            const ssize_t n = read(fds[0], buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            output.append(buffer.data(), static_cast<std::size_t>(n));
            if (output.size() > 4096) break;  // no font path is this long
        }
    }
    // Closed before waiting, so a child still writing after the size limit stopped the loop gets a
    // broken pipe instead of blocking forever.
    close(fds[0]);
    if (spawned != 0) return std::nullopt;
    int status = 0;
    // Reaps the child so no zombie remains; a signal that interrupts the wait only restarts it.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
    if (output.empty() || output.size() > 4096) return std::nullopt;
    return std::filesystem::path(output);
}

}  // namespace gr
