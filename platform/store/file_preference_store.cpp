/*
 * Keeps the base class's map of preferences on disk as one JSON object. Construction calls load(),
 * which checks the path's kind and size before reading it and has parse() turn the text into
 * values; a file that proves unusable there goes to setAside(), which tries to move it to another
 * name. The inherited setters change memory only: nothing reaches the disk until save() writes the
 * whole map out.
 */
#include "platform/store/file_preference_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <limits>
#include <sstream>
#include <system_error>

#include "platform/json.h"

namespace gr {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kAppFolder = "ginrummy";
constexpr std::string_view kFileName = "preferences.json";
// The store is a few hundred bytes; anything far larger is not ours.
constexpr std::uintmax_t kMaxFileBytes = 4u << 20;

std::string errnoText() {
    return std::strerror(errno);
}

// A single write may take fewer bytes than asked. With 300 bytes to write and 200 taken, data
// moves on by 200 and left drops to 100 for the next turn.
bool writeAll(int fd, const std::string& text) {
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            // Interrupted by a signal before anything was written: data and left are unchanged, so
            // the same piece is tried again.
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

// Durability of the rename itself needs the folder's entry synced too.
void syncFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Formats without colons or spaces because the result becomes part of a file name: 0 seconds gives
// 19700101T000000Z.
std::string utcStamp(std::int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm parts{};
    gmtime_r(&t, &parts);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y%m%dT%H%M%SZ", &parts);
    return buffer;
}

}  // namespace

FilePreferenceStore::FilePreferenceStore(std::filesystem::path file, Logger& logger, WallClock wallClock)
    : file_(std::move(file)), logger_(logger), wallClock_(std::move(wallClock)) {
    // The clock must be in place before load() runs, since load() may set a file aside and that
    // calls wallClock_ for the name.
    if (!wallClock_) {
        wallClock_ = [] {
            return std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                .count();
        };
    }
    load();
}

std::optional<std::filesystem::path> FilePreferenceStore::defaultFile(const char* xdgDataHome,
                                                                      const char* home) {
    fs::path base;
    // Only an absolute path counts. A relative XDG value such as "data" is passed over, so a home
    // of /home/u then gives /home/u/.local/share/ginrummy/preferences.json.
    if (xdgDataHome != nullptr && xdgDataHome[0] == '/') {
        base = xdgDataHome;
    } else if (home != nullptr && home[0] == '/') {
        base = fs::path(home) / ".local" / "share";
    } else {
        return std::nullopt;
    }
    return base / kAppFolder / kFileName;
}

std::string FilePreferenceStore::serialize(const Values& values) {
    nlohmann::json object = nlohmann::json::object();
    for (const auto& [key, value] : values) {
        // An int is tried first and whatever else is taken as text, so a third alternative in
        // Value would need its own branch here and in parse().
        if (const int* number = std::get_if<int>(&value))
            object[key] = *number;
        else
            object[key] = std::get<std::string>(value);
    }
    return dumpJson(object, 2) + "\n";
}

// All or nothing: one entry of a wrong kind or range rejects the whole text, so load() never takes
// over part of a file.
std::optional<MapPreferenceStore::Values> FilePreferenceStore::parse(std::string_view text) {
    JsonResult document = parseJson(text);
    if (!document || !document.value->is_object()) return std::nullopt;
    Values values;
    for (const auto& [key, value] : document.value->items()) {
        if (value.is_string()) {
            values.emplace(key, value.get<std::string>());
        } else if (value.is_number_integer()) {
            // Read as 64 bits so the range can be checked before narrowing: 3000000000 is above
            // the int limit of 2147483647 and rejects the document instead of turning into another
            // number.
            const auto number = value.get<std::int64_t>();
            if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
                return std::nullopt;
            values.emplace(key, static_cast<int>(number));
        } else {
            return std::nullopt;  // we never write other kinds, so the file is not ours as it stands
        }
    }
    return values;
}

void FilePreferenceStore::load() {
    std::error_code error;
    const auto status = fs::status(file_, error);
    // The error code may also report a file that is simply absent; that case passes on to the
    // exists test below, which returns without logging.
    if (error && error != std::errc::no_such_file_or_directory) {
        // Leave the file where it is: it may be fine and only its folder unreachable for now.
        logger_.log("Preferences file " + file_.string() + " cannot be examined (" + error.message() +
                    "); starting from defaults");
        return;
    }
    if (!fs::exists(status)) return;  // first run: nothing stored yet
    // A temporary file left by a crash before its rename is never read: the old file is still whole.
    if (!fs::is_regular_file(status)) {
        setAside("not a regular file");
        return;
    }
    const auto size = fs::file_size(file_, error);
    if (error) {
        setAside("size unreadable: " + error.message());
        return;
    }
    // Checked before the read, so an oversized file is never pulled into memory. Exactly 4194304
    // bytes still passes.
    if (size > kMaxFileBytes) {
        setAside("too large (" + std::to_string(size) + " bytes)");
        return;
    }
    std::ifstream in(file_, std::ios::binary);
    if (!in) {
        setAside("cannot be opened");
        return;
    }
    // For an empty file the insertion below sets the fail bit on text, not on in, so it is no read
    // failure and parse() gets to judge the empty text.
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        setAside("read failed");
        return;
    }
    auto values = parse(text.str());
    if (!values) {
        setAside("not a preferences document");
        return;
    }
    // The only place load() touches values_; on the earlier returns the map stays empty, as
    // constructed.
    values_ = std::move(*values);
}

void FilePreferenceStore::setAside(const std::string& reason) {
    const std::string stem = file_.string() + ".corrupt-" + utcStamp(wallClock_());
    // Two files set aside within the same second would share a name, so the loop tries the plain
    // name first, then "-1", "-2" and so on until one is free.
    fs::path target = stem;
    std::error_code error;
    for (int n = 1; fs::exists(target, error) && n < 100; ++n) target = stem + "-" + std::to_string(n);
    fs::rename(file_, target, error);
    if (error) {
        logger_.log("Preferences file " + file_.string() + " " + reason + "; could not be moved aside (" +
                    error.message() + "); starting from defaults");
        return;
    }
    // Recorded only once the rename has succeeded, so setAsideFile() stays empty when the file
    // could not be moved.
    setAside_ = target;
    logger_.log("Preferences file " + file_.string() + " " + reason + "; kept as " + target.string() +
                "; starting from defaults");
}

bool FilePreferenceStore::save() {
    // A bare file name has an empty parent path, which can be neither created nor opened; "."
    // stands for the current folder instead.
    const fs::path folder = file_.has_parent_path() ? file_.parent_path() : fs::path(".");
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) {
        logger_.log("Preferences not saved: cannot create " + folder.string() + ": " + error.message());
        return false;
    }
    // mkstemp replaces the six X's in place, so tempName holds the real name afterwards. The file
    // sits beside the target because a rename is atomic only within one filesystem.
    std::string tempName = file_.string() + ".tmp.XXXXXX";
    const int fd = ::mkstemp(tempName.data());
    if (fd < 0) {
        logger_.log("Preferences not saved: cannot create a temporary file: " + errnoText());
        return false;
    }
    const std::string text = serialize(values_);
    // The data must be on disk before the rename, or a power cut could leave the final name
    // pointing at incomplete contents. A failed write skips the fsync.
    const bool written = writeAll(fd, text) && ::fsync(fd) == 0;
    // Taken before close(), which may overwrite errno. The close itself runs in either case, so
    // the descriptor is not leaked.
    const std::string writeError = written ? std::string() : errnoText();
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        ::unlink(tempName.c_str());
        logger_.log("Preferences not saved: writing " + tempName +
                    " failed: " + (written ? errnoText() : writeError));
        return false;
    }
    if (::rename(tempName.c_str(), file_.c_str()) != 0) {
        // Saved first because the unlink that removes the temporary file may change errno.
        const std::string renameError = errnoText();
        ::unlink(tempName.c_str());
        logger_.log("Preferences not saved: rename over " + file_.string() + " failed: " + renameError);
        return false;
    }
    // Comes after the rename because it is the changed folder entry that has to be made durable.
    syncFolder(folder);
    return true;
}

}  // namespace gr
