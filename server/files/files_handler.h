// The served files: GET (and HEAD) under "/files/" answered from an operator's folder, or from a set of files
// held in memory (the sample set compiled into the program). A request path is checked before it names a
// file: no "..", no empty or "." segments, no backslash or NUL, nothing absolute, and in a folder nothing
// that leads out of it through a symbolic link. Missing files get a 404, files over the size limit are not
// served, every answer says its content type.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "server/http_handler.h"

namespace gr::server {

inline constexpr std::string_view kFilesPrefix = "/files/";

struct FilesSettings {
    std::size_t maxFileBytes = std::size_t{8} << 20;
};

// The path below "/files/" a request target names ("promo/a.png" for "/files/promo/a.png?x=1"), with
// %XX escapes decoded; nullopt for a target that is not under the prefix or whose path is refused.
std::optional<std::string> servedPath(std::string_view target);

// The content type of a file by its name's ending.
std::string_view contentTypeFor(std::string_view path);

class FilesHandler final : public HttpHandler {
public:
    // Serves the folder; an error text when it is not a folder.
    static std::optional<std::string> checkFolder(const std::filesystem::path& folder);
    static std::shared_ptr<FilesHandler> fromFolder(std::filesystem::path folder,
                                                    FilesSettings settings = {});
    static std::shared_ptr<FilesHandler> fromMemory(std::map<std::string, std::string> files,
                                                    FilesSettings settings = {});

    void handle(HttpRequest request, HttpReply reply) override;

private:
    FilesHandler(std::optional<std::filesystem::path> folder, std::map<std::string, std::string> files,
                 FilesSettings settings);
    HttpResponse answer(const HttpRequest& request) const;
    // The bytes of path, or the status that says why there are none.
    std::optional<std::string> readFolderFile(const std::string& path, int& status) const;

    std::optional<std::filesystem::path> folder_;  // canonical
    std::map<std::string, std::string> files_;
    FilesSettings settings_;
};

// The sample set shipped with the program (data/promo), by path: the house-ad banner, the more-games
// documents of the three sources, our own list's icons and the remote settings.
std::map<std::string, std::string> sampleFiles();

}  // namespace gr::server
