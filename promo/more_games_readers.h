// What the more-games module reads from outside: the three sources' documents (a store developer page, a
// store lookup answer in JSON, our own server's JSON list), the remote settings text and the cached lists.
// Every reader takes any bytes: it returns the games it could read, or an error and nothing, and never
// throws. Game lists keep their order (the order the icons are shown in).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gr {

// (game id, value) in display order: an icon address or a store link per game.
using MG_List = std::vector<std::pair<std::string, std::string>>;

// The value of id in list, or null.
const std::string* findGame(const MG_List& list, std::string_view id);

// One read of a source: both lists, ids in the same order.
struct MG_ReadResult {
    MG_List icons;      // IconsPath
    MG_List links;      // GameStoreLink
    std::string error;  // set when the document could not be read at all

    bool ok() const { return error.empty(); }
};

// A document longer than this is refused before it is read.
inline constexpr std::size_t kMaxStorePageBytes = std::size_t{4} << 20;
inline constexpr std::size_t kMaxGameListBytes = std::size_t{1} << 20;
inline constexpr std::size_t kMaxSettingsBytes = std::size_t{64} << 10;
// Ids and addresses longer than this are skipped: no store writes them, and they would bloat the caches.
inline constexpr std::size_t kMaxGameIdBytes = 256;
inline constexpr std::size_t kMaxAddressBytes = 2048;

// The store's developer page: up to limit games, each a "data-cover-small" icon (completed with
// "=w" + iconSize, "http:" in front when it has no scheme) followed by a link to its "details?id=" page,
// whose id names the game; the store link is storeHost + "/store/apps/details?id=" + id. A page
// without any game reads as an empty list, not as an error.
MG_ReadResult readStorePage(std::string_view page, int limit, int iconSize, std::string_view storeHost);

// The store lookup service's JSON answer: its "results" after the first (the publisher), each with a
// non-empty "bundleId", icon "artworkUrl100" sized to iconSize, link "trackViewUrl".
MG_ReadResult readLookupAnswer(std::string_view json, int limit, int iconSize);

// Our own server's list {"games":[{"bundleid","icon","path"}]}; an icon without "http" is taken relative
// to the folder of listUrl.
MG_ReadResult readOwnServerList(std::string_view json, int limit, std::string_view listUrl);

// The remote settings text, line by line: a line starting with "//" opens a section; after a section line
// with "sort" (or "bubble") the non-empty lines up to the next "//" line make the sorted (or bubble) list;
// a section line with "badge" shows the badge when the next line says "show"; one with "button" takes the
// next line as the button's icon id.
struct MG_Settings {
    std::vector<std::string> SortedList;
    std::vector<std::string> BubbleList;
    bool ShowBadge = false;
    std::string ButtonIconID;
};
std::optional<MG_Settings> parseMoreGamesSettings(std::string_view text);

// The games of sorted first, in that order (names not in list, and repeats, skipped), then the rest in
// their previous order.
MG_List orderBySortedList(const MG_List& list, const std::vector<std::string>& sorted);

// The cache form of a list: {"games":[{"key":id,"value":value}]}; reading keeps at most limit entries and
// gives an empty list for text that is not such a document.
std::string writeCachedList(const MG_List& list);
MG_List readCachedList(std::string_view text, int limit);

}  // namespace gr
