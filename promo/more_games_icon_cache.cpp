/*
 * Keeps one icon file per game id in a single folder, with no index beside it. The path is worked
 * out from the id each time, so a save and a later load of the same id meet at the same file.
 * Failures come back as nullopt or false.
 */
#include "promo/more_games_icon_cache.h"

#include <openssl/evp.h>

#include <array>
#include <fstream>
#include <system_error>

namespace gr {

std::string MG_IconCache::fileNameFor(std::string_view id) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    EVP_Digest(id.data(), id.size(), digest.data(), &length, EVP_sha256(), nullptr);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string name;
    name.reserve(length * 2 + 4);
    for (unsigned int i = 0; i < length; ++i) {
        // The high four bits come first, so byte 0x3f gives "3f"; the 32 digest bytes and ".dat"
        // make a name of 68 characters.
        name += kHex[digest[i] >> 4];
        name += kHex[digest[i] & 0x0f];
    }
    return name + ".dat";
}

std::optional<std::string> MG_IconCache::load(std::string_view id, std::size_t maxBytes) const {
    const std::filesystem::path path = pathFor(id);
    std::error_code ec;
    // symlink_status does not follow a symbolic link, so a link counts as no icon.
    const auto status = std::filesystem::symlink_status(path, ec);
    if (ec || !std::filesystem::is_regular_file(status)) return std::nullopt;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || size > maxBytes) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes(static_cast<std::size_t>(size), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A file that shrank after its size was taken reads short and is dropped.
    if (in.gcount() != static_cast<std::streamsize>(bytes.size())) return std::nullopt;
    return bytes;
}

bool MG_IconCache::save(std::string_view id, std::string_view bytes) const {
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    if (ec) return false;
    const std::filesystem::path path = pathFor(id);
    std::filesystem::path temporary = path;
    temporary += ".tmp";
    {
        // This block closes the stream before the rename; the flush shows a write error while the
        // old icon is still in place.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) return false;
    }
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        std::filesystem::remove(temporary, ec);
        return false;
    }
    return true;
}

}  // namespace gr
