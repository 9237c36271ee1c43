/*
 * Turns a store page, JSON lists and the settings text into ordered lists. Each source reader
 * picks out id, icon and link per game and passes them to addGame, which alone decides whether the
 * game is kept, so both result lists hold the same ids in the same order. JSON text goes through
 * readDocument, which sets the size and depth limits for the parser. The ids that
 * parseMoreGamesSettings collects for sorting are what orderBySortedList takes, and the cached
 * form is written and read back by a matching pair of functions.
 */
#include "promo/more_games_readers.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "platform/json.h"

namespace gr {

namespace {

bool plausible(std::string_view text, std::size_t maxBytes) {
    if (text.empty() || text.size() > maxBytes) return false;
    return std::none_of(text.begin(), text.end(), [](char c) {
        // Where char is signed, the bytes of non-ASCII UTF-8 letters are negative; without the
        // cast they would compare below 0x20 and be refused as control characters.
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7f;
    });
}

// Adds a game unless its id or addresses are unusable or the id is there already (a second entry of an
// id would make the two lists disagree).
bool addGame(MG_ReadResult& out, std::string id, std::string icon, std::string link) {
    // The link is held only to its length, so a game with an empty link is still added, while an
    // empty id or icon refuses it.
    if (!plausible(id, kMaxGameIdBytes) || !plausible(icon, kMaxAddressBytes) ||
        link.size() > kMaxAddressBytes)
        return false;
    if (findGame(out.icons, id) != nullptr) return false;
    // The id is copied here and moved only on the next line; moving it first would leave the
    // second list without a dependable id.
    out.icons.emplace_back(id, std::move(icon));
    out.links.emplace_back(std::move(id), std::move(link));
    return true;
}

MG_ReadResult failed(std::string error) {
    MG_ReadResult r;
    r.error = std::move(error);
    return r;
}

std::string lower(std::string_view text) {
    std::string out(text);
    // The lambda takes unsigned char because std::tolower is undefined for negative values other
    // than EOF.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Also removes the '\r' that a line with a Windows ending keeps after the text is split at '\n'.
std::string_view trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

std::optional<nlohmann::json> readDocument(std::string_view json, std::size_t maxBytes, std::string& error) {
    JsonLimits limits;
    limits.maxBytes = maxBytes;
    limits.maxDepth = 16;
    JsonResult parsed = parseJson(json, limits);
    if (!parsed) {
        error = parsed.error.text();
        return std::nullopt;
    }
    // The callers look up members by name, so an array or a bare value at the top is refused here
    // with its own error text.
    if (!parsed.value->is_object()) {
        error = "the document is not a JSON object";
        return std::nullopt;
    }
    return std::move(parsed.value);
}

}  // namespace

// Scans from the front, so the first match wins. The pointer leads into the list itself and holds
// only until the list is changed or destroyed.
const std::string* findGame(const MG_List& list, std::string_view id) {
    for (const auto& [key, value] : list)
        if (key == id) return &value;
    return nullptr;
}

MG_ReadResult readStorePage(std::string_view page, int limit, int iconSize, std::string_view storeHost) {
    if (page.size() > kMaxStorePageBytes) return failed("the page is too long");
    static constexpr std::string_view kCover = "data-cover-small";
    static constexpr std::string_view kDetails = "details?id=";
    MG_ReadResult out;
    std::size_t from = 0;
    // Counts the covers visited, not the games added: a repeated or refused game uses up a turn
    // too.
    for (int i = 0; i < limit; ++i) {
        const std::size_t attr = page.find(kCover, from);
        if (attr == std::string_view::npos) break;
        // The attribute's value starts after ="; the icon address runs to the size suffix "=w".
        std::size_t start = attr + kCover.size();
        while (start < page.size() &&
               (page[start] == '=' || page[start] == '"' || page[start] == '\'' || page[start] == ' '))
            ++start;
        const std::size_t sizeMark = page.find("=w", start);
        if (sizeMark == std::string_view::npos) break;
        std::string icon(page.substr(start, sizeMark - start));
        icon += "=w" + std::to_string(iconSize);
        // An address such as "//h/a" already has its slashes, so "http:" alone completes it.
        if (icon.find("http") == std::string::npos) icon = "http:" + icon;
        // Searching from the icon onwards pairs it with the first link after it. When there is
        // none, no later cover can have one either, so the loop ends with the games found so far.
        const std::size_t details = page.find(kDetails, sizeMark);
        if (details == std::string_view::npos) break;
        const std::size_t idStart = details + kDetails.size();
        const std::size_t idEnd = page.find('"', idStart);
        if (idEnd == std::string_view::npos) break;
        std::string id(page.substr(idStart, idEnd - idStart));
        std::string link = std::string(storeHost) + "/store/apps/details?id=" + id;
        addGame(out, std::move(id), std::move(icon), std::move(link));
        // Going on behind the id moves every round forward and keeps the same link from being
        // taken twice.
        from = idEnd;
    }
    return out;
}

MG_ReadResult readLookupAnswer(std::string_view json, int limit, int iconSize) {
    std::string error;
    auto doc = readDocument(json, kMaxGameListBytes, error);
    if (!doc) return failed(error);
    const auto* results = findMember(*doc, "results");
    if (results == nullptr || !results->is_array()) return failed("the answer has no \"results\" array");
    MG_ReadResult out;
    const std::string size = std::to_string(iconSize) + "x" + std::to_string(iconSize) + "bb";
    // The first result is the publisher itself.
    for (std::size_t i = 1; i < results->size() && static_cast<int>(out.icons.size()) < limit; ++i) {
        const nlohmann::json& game = (*results)[i];
        std::string id = getString(game, "bundleId");
        if (id.empty()) continue;
        std::string icon = getString(game, "artworkUrl100");
        // The 9 is the length of "100x100bb". For iconSize 160, "a/100x100bb.jpg" becomes
        // "a/160x160bb.jpg"; an address without that mark stays as it is.
        if (const auto at = icon.find("100x100bb"); at != std::string::npos) icon.replace(at, 9, size);
        addGame(out, std::move(id), std::move(icon), getString(game, "trackViewUrl"));
    }
    return out;
}

MG_ReadResult readOwnServerList(std::string_view json, int limit, std::string_view listUrl) {
    std::string error;
    auto doc = readDocument(json, kMaxGameListBytes, error);
    if (!doc) return failed(error);
    const auto* games = findMember(*doc, "games");
    if (games == nullptr || !games->is_array()) return failed("the list has no \"games\" array");
    const std::size_t slash = listUrl.rfind('/');
    const std::string folder(listUrl.substr(0, slash == std::string_view::npos ? 0 : slash));
    MG_ReadResult out;
    for (const nlohmann::json& game : *games) {
        if (static_cast<int>(out.icons.size()) >= limit) break;
        std::string id = getString(game, "bundleid");
        std::string icon = getString(game, "icon");
        // An empty icon is left empty so that addGame refuses the game; joined to the folder it
        // would pass as an address.
        if (!icon.empty() && icon.find("http") == std::string::npos) {
            std::string_view rest = icon;
            while (rest.starts_with("/")) rest.remove_prefix(1);
            icon = folder + "/" + std::string(rest);
        }
        addGame(out, std::move(id), std::move(icon), getString(game, "path"));
    }
    return out;
}

// Works as a small state machine: section lasts until the next "//" line, while next covers just
// the one line after its heading. Text over the size limit gives nullopt; empty text gives the
// default settings.
std::optional<MG_Settings> parseMoreGamesSettings(std::string_view text) {
    if (text.size() > kMaxSettingsBytes) return std::nullopt;
    enum class Section { None, Sort, Bubble };
    enum class Next { None, Badge, Button };
    MG_Settings s;
    Section section = Section::None;
    Next next = Next::None;
    std::set<std::string, std::less<>> sortedSeen;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = trim(text.substr(0, end));
        // The last line may lack a '\n'; the rest then becomes empty, which ends the loop.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.starts_with("//")) {
            const std::string head = lower(line);
            // "sort" is tested before "bubble", so a heading with both words opens the sorted
            // list. The same heading is searched separately for next, so it can set both states.
            section = head.find("sort") != std::string::npos     ? Section::Sort
                      : head.find("bubble") != std::string::npos ? Section::Bubble
                                                                 : Section::None;
            next = head.find("badge") != std::string::npos    ? Next::Badge
                   : head.find("button") != std::string::npos ? Next::Button
                                                              : Next::None;
            continue;
        }
        if (next == Next::Badge) s.ShowBadge = lower(line).find("show") != std::string::npos;
        if (next == Next::Button && line.size() <= kMaxGameIdBytes) s.ButtonIconID = std::string(line);
        // Cleared after one line, even an empty one: a blank line below a badge heading leaves the
        // badge off.
        next = Next::None;
        if (line.empty() || line.size() > kMaxGameIdBytes) continue;
        // insert reports false for an id seen before, so repeats are dropped here; the bubble list
        // keeps its repeats.
        if (section == Section::Sort && sortedSeen.insert(std::string(line)).second)
            s.SortedList.emplace_back(line);
        if (section == Section::Bubble) s.BubbleList.emplace_back(line);
    }
    return s;
}

// Reorders without losing an id: list a, b, c with sorted c, x, a gives c, a, b. The check against
// out also drops an id that occurs twice in either input.
MG_List orderBySortedList(const MG_List& list, const std::vector<std::string>& sorted) {
    MG_List out;
    out.reserve(list.size());
    for (const std::string& id : sorted) {
        if (findGame(out, id) != nullptr) continue;
        if (const std::string* value = findGame(list, id)) out.emplace_back(id, *value);
    }
    for (const auto& entry : list)
        if (findGame(out, entry.first) == nullptr) out.push_back(entry);
    return out;
}

std::string writeCachedList(const MG_List& list) {
    nlohmann::json games = nlohmann::json::array();
    // An array of pairs keeps the display order; a JSON object with the ids as names would come
    // back sorted by name.
    for (const auto& [key, value] : list) games.push_back({{"key", key}, {"value", value}});
    return dumpJson(nlohmann::json{{"games", games}});
}

MG_List readCachedList(std::string_view text, int limit) {
    std::string error;
    auto doc = readDocument(text, kMaxGameListBytes, error);
    if (!doc) return {};
    MG_List out;
    for (const nlohmann::json& entry : getArray(*doc, "games")) {
        if (static_cast<int>(out.size()) >= limit) break;
        std::string id = getString(entry, "key");
        std::string value = getString(entry, "value");
        // Cached entries meet the same id and length limits as fresh ones. Skipped entries do not
        // count towards limit, and an empty value is kept because a game may have no store link.
        if (!plausible(id, kMaxGameIdBytes) || value.size() > kMaxAddressBytes ||
            findGame(out, id) != nullptr)
            continue;
        out.emplace_back(std::move(id), std::move(value));
    }
    return out;
}

}  // namespace gr
