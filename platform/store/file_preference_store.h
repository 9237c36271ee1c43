// The real preference store: one JSON file in the user's data folder. Saving writes a temporary file beside
// it, syncs it and renames it over the old one, so a crash leaves either the old or the new file, never half
// of one. A file that cannot be read or parsed is kept aside under another name and the store starts empty.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/log.h"
#include "platform/store/map_preference_store.h"

namespace gr {

class FilePreferenceStore final : public MapPreferenceStore {
  public:
    // Seconds since the epoch, for naming a set-aside file; the system clock when not given.
    using WallClock = std::function<std::int64_t()>;

    // Loads file when it exists. Never fails: an unreadable or corrupt file is renamed to
    // "<file>.corrupt-<UTC time>" (logged) and the store starts from no keys.
    FilePreferenceStore(std::filesystem::path file, Logger& logger, WallClock wallClock = {});

    // Writes every value atomically (temporary file, flush, fsync, rename, fsync of the folder), creating the
    // folder when needed. Returns false, logged, when any step fails; the old file is then left as it was.
    bool save() override;

    const std::filesystem::path& file() const { return file_; }
    // Where a corrupt file found at load was moved, if one was.
    const std::optional<std::filesystem::path>& setAsideFile() const { return setAside_; }

    // The store file of the game: $XDG_DATA_HOME/ginrummy/preferences.json when that variable is an absolute
    // path, else $HOME/.local/share/ginrummy/preferences.json; nothing when neither is usable. Arguments are
    // the two variables' values (null when unset).
    static std::optional<std::filesystem::path> defaultFile(const char* xdgDataHome, const char* home);

    // The file's text for these values (a JSON object of integers and texts), and the reverse; parse gives
    // nothing for a text that is not such an object.
    static std::string serialize(const Values& values);
    static std::optional<Values> parse(std::string_view text);

  private:
    void load();
    void setAside(const std::string& reason);

    std::filesystem::path file_;
    Logger& logger_;
    WallClock wallClock_;
    std::optional<std::filesystem::path> setAside_;
};

}  // namespace gr
