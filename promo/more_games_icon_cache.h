// The more-games icon files under the application's data folder ("MoreGames/"). A game id comes from the
// network, so it never becomes a file name as it stands: the name is the SHA-256 of the id in hex plus
// ".dat", which stays inside the folder and cannot meet another id's file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace gr {

class MG_IconCache {
public:
    // folder: the icons' folder itself (made on the first save).
    explicit MG_IconCache(std::filesystem::path folder) : folder_(std::move(folder)) {}

    static std::string fileNameFor(std::string_view id);
    std::filesystem::path pathFor(std::string_view id) const { return folder_ / fileNameFor(id); }
    const std::filesystem::path& folder() const { return folder_; }

    // The cached bytes of id; nullopt when there is no file, it is not a plain file, or it is longer than
    // maxBytes.
    std::optional<std::string> load(std::string_view id, std::size_t maxBytes) const;
    // Writes the bytes through a temporary file renamed into place, so a cut-off write leaves the old icon.
    bool save(std::string_view id, std::string_view bytes) const;

private:
    std::filesystem::path folder_;
};

}  // namespace gr
