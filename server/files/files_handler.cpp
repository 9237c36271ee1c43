/*
 * Answers file requests from a folder on disk or from a map held in memory. answer checks the
 * method, has servedPath turn the target into a decoded relative path, takes the bytes from
 * whichever source was set at construction and builds the response. For a folder, readFolderFile
 * does the lookup and reports a failure as a status, which answer turns into a JSON error.
 * Handling a request changes none of the handler's members.
 */
#include "server/files/files_handler.h"

#include <fstream>
#include <system_error>
#include <vector>

namespace gr::server {

namespace {

// Code and message go into the JSON unescaped, so callers must pass text without quotes,
// backslashes or control characters.
HttpResponse error(int status, std::string_view code, std::string_view message) {
    HttpResponse r;
    r.status = status;
    r.contentType = "application/json";
    r.body = std::string(R"({"error":")") + std::string(code) + R"(","errorMessage":")" +
             std::string(message) + R"("})";
    return r;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool endsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

}  // namespace

std::optional<std::string> servedPath(std::string_view target) {
    if (!target.starts_with(kFilesPrefix)) return std::nullopt;
    std::string_view raw = target.substr(kFilesPrefix.size());
    // Cut before decoding, so an escaped "%3F" stays part of the file name. With neither mark
    // present, substr gets npos and keeps everything.
    raw = raw.substr(0, raw.find_first_of("?#"));
    std::string path;
    path.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '%') {
            path += raw[i];
            continue;
        }
        // Both digits must lie inside the text: a trailing "%4" is refused, while a final "%41"
        // passes and becomes 4 * 16 + 1 = 65, "A".
        if (i + 2 >= raw.size() || hexValue(raw[i + 1]) < 0 || hexValue(raw[i + 2]) < 0) return std::nullopt;
        path += static_cast<char>(hexValue(raw[i + 1]) * 16 + hexValue(raw[i + 2]));
        i += 2;
    }
    if (path.empty() || path.size() > 1024) return std::nullopt;
    // Checked after decoding, so "%2e%2e" and "%2f" are refused as ".." and "/" would be.
    std::size_t start = 0;
    // The bound is inclusive to catch a trailing slash: for "a/" start reaches 2, equal to the
    // size, and the empty last segment is refused. For "a" start becomes 2, past the size, and the
    // loop ends.
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view segment = std::string_view(path).substr(start, end - start);
        // Hidden names (".git", "..") are never served.
        if (segment.empty() || segment.front() == '.') return std::nullopt;
        start = end + 1;
    }
    for (char c : path) {
        // Without the cast, UTF-8 bytes above 0x7f would be negative where char is signed and be
        // refused as control characters.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f || c == '\\' || c == ':') return std::nullopt;
    }
    return path;
}

std::string_view contentTypeFor(std::string_view path) {
    struct Type {
        std::string_view ending, type;
    };
    static constexpr Type kTypes[] = {
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".json", "application/json"},
        {".txt", "text/plain; charset=utf-8"},
        {".html", "text/html; charset=utf-8"},
        {".htm", "text/html; charset=utf-8"},
    };
    // The match is case-sensitive, so "a.PNG" gets the generic type.
    for (const Type& t : kTypes)
        if (endsWith(path, t.ending)) return t.type;
    return "application/octet-stream";
}

std::optional<std::string> FilesHandler::checkFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) return "not a folder: " + folder.string();
    return std::nullopt;
}

std::shared_ptr<FilesHandler> FilesHandler::fromFolder(std::filesystem::path folder, FilesSettings settings) {
    std::error_code ec;
    std::filesystem::path canonical = std::filesystem::canonical(folder, ec);
    // An unresolvable path is kept as given and no error is raised here; checkFolder is the call
    // that reports a bad folder.
    if (ec) canonical = std::move(folder);
    return std::shared_ptr<FilesHandler>(new FilesHandler(std::move(canonical), {}, settings));
}

std::shared_ptr<FilesHandler> FilesHandler::fromMemory(std::map<std::string, std::string> files,
                                                       FilesSettings settings) {
    return std::shared_ptr<FilesHandler>(new FilesHandler(std::nullopt, std::move(files), settings));
}

FilesHandler::FilesHandler(std::optional<std::filesystem::path> folder,
                           std::map<std::string, std::string> files, FilesSettings settings)
    : folder_(std::move(folder)), files_(std::move(files)), settings_(settings) {}

void FilesHandler::handle(HttpRequest request, HttpReply reply) {
    reply(answer(request));
}

std::optional<std::string> FilesHandler::readFolderFile(const std::string& path, int& status) const {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path full = *folder_ / path;
    // Resolving every link shows where the name really leads; it must stay inside the folder.
    const fs::path real = fs::canonical(full, ec);
    if (ec) {
        status = 404;
        return std::nullopt;
    }
    // Compares whole path components, not text: with folder /srv/files, the real path
    // /srv/files2/a differs at the last folder component and is refused, although the strings
    // share a prefix.
    auto inside = std::mismatch(folder_->begin(), folder_->end(), real.begin(), real.end());
    if (inside.first != folder_->end()) {
        status = 404;
        return std::nullopt;
    }
    if (!fs::is_regular_file(real, ec)) {
        status = 404;
        return std::nullopt;
    }
    const auto size = fs::file_size(real, ec);
    if (ec || size > settings_.maxFileBytes) {
        status = ec ? 404 : 403;
        return std::nullopt;
    }
    std::ifstream in(real, std::ios::binary);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    // The buffer has the size measured above, so a file that cannot be opened or has shrunk since
    // fails here. An empty file reads zero bytes and succeeds.
    if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
        status = 500;
        return std::nullopt;
    }
    return bytes;
}

HttpResponse FilesHandler::answer(const HttpRequest& request) const {
    if (request.method != "GET" && request.method != "HEAD") {
        HttpResponse r = error(405, "MethodNotAllowed", "files are read with GET");
        r.headers.emplace_back("Allow", "GET, HEAD");
        return r;
    }
    const auto path = servedPath(request.target);
    if (!path) return error(400, "BadPath", "the path is not one of a served file");
    std::optional<std::string> bytes;
    // Stands for a name missing from the map; the other failures overwrite it.
    int status = 404;
    if (folder_) {
        bytes = readFolderFile(*path, status);
    } else if (auto it = files_.find(*path); it != files_.end()) {
        if (it->second.size() <= settings_.maxFileBytes)
            bytes = it->second;
        else
            status = 403;
    }
    if (!bytes) {
        if (status == 403) return error(403, "TooLarge", "the file is over the served size");
        if (status == 500) return error(500, "ReadFailed", "the file could not be read");
        return error(404, "NotFound", "no such file");
    }
    HttpResponse r;
    r.status = 200;
    r.contentType = std::string(contentTypeFor(*path));
    r.headers.emplace_back("X-Content-Type-Options", "nosniff");
    // HEAD runs the same lookup as GET, so the status agrees, but the size goes into a header and
    // the body stays empty.
    if (request.method == "HEAD") {
        r.headers.emplace_back("X-File-Length", std::to_string(bytes->size()));
    } else {
        r.body = std::move(*bytes);
    }
    return r;
}

}  // namespace gr::server
