/*
 * Turns picture names into images and keeps each finished one in a cache. canonicalName folds the
 * aliases of a picture into one key, makePicture picks the drawing function for that key, and
 * GameArt::picture joins the two around cache_. prepareAll fills the cache ahead of time with
 * helper threads, which only draw into their own result slots. cache_ is used here without a lock,
 * so calls on one GameArt must not overlap.
 */
#include "ui/art/game_art.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <thread>

#include "ui/art/avatar_art.h"
#include "ui/art/card_art.h"
#include "ui/art/ui_art.h"
#include "ui/art/wheel_art.h"

namespace gr {

namespace {

// makePicture casts a letter's position here straight to CardSymbols, and cardByCode looks up its
// lower-case letters by the same position. Changing the order would change which suit is drawn.
constexpr std::string_view kSuitLetters = "DCHS";  // by CardSymbols value
// Used only to list names in allNames; whether a colour is accepted is decided by isButtonColour.
// A new colour has to be known to both.
constexpr std::array<std::string_view, 7> kButtonNames = {"green",  "blue",   "red", "orange",
                                                          "yellow", "purple", "grey"};
// Serves both as the list of accepted icon names and as the list allNames prepares. The numbered
// timer rings are handled apart from it.
constexpr std::array<std::string_view, 18> kIconNames = {
    "coin",  "deck_badge", "timer_ring", "knock", "settings",   "back",  "music_on", "music_off", "sfx_on",
    "sfx_off", "chat",     "pause",      "close", "add_friend", "coin_shine", "chips", "chips_glow", "loading"};

// Reads a whole text of at most three characters, so the value cannot overflow an int. A leading
// zero is refused, which keeps "07" from naming the same picture as "7"; it also refuses "0", so
// callers that want zero test for it first. The range is the caller's concern.
std::optional<int> number(std::string_view text) {
    int value = 0;
    if (text.empty() || text.size() > 3) return std::nullopt;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text[0] == '0') return std::nullopt;
    return value;
}

bool startsWith(std::string_view s, std::string_view prefix) {
    // substr shortens the count when s is shorter than the prefix, so short names compare unequal
    // without a length check.
    return s.substr(0, prefix.size()) == prefix;
}

// "D12" style: suit letter and face value 1..13.
std::optional<std::string> cardByDisplayName(std::string_view s) {
    // The length test comes first because s[0] and the rest after it are read next. "D12" gives
    // "card/D12", while "D0", "D07" and "D14" give nothing.
    if (s.size() < 2 || kSuitLetters.find(s[0]) == std::string_view::npos) return std::nullopt;
    const auto rank = number(s.substr(1));
    if (!rank || *rank < 1 || *rank > 13) return std::nullopt;
    return "card/" + std::string(s);
}

// A card code: face token, comma, suit letter, comma, optionally a deck number and a comma.
std::optional<std::string> cardByCode(std::string_view s) {
    // For "q,h," the comma is at 1, the suit at 2 and the second comma at 3, giving "card/H12".
    // "10,s,3," gives "card/S10": the deck number is checked but dropped, so the same card from
    // different decks shares one picture.
    const std::size_t c1 = s.find(',');
    // The length test has to precede the indexing; it also covers the later read of the suit
    // letter at c1 + 1.
    if (c1 == std::string_view::npos || c1 + 2 >= s.size() || s[c1 + 2] != ',') return std::nullopt;
    const std::string_view face = s.substr(0, c1), rest = s.substr(c1 + 3);
    if (!rest.empty()) {  // the deck number field: digits and a comma
        const std::string_view digits = rest.substr(0, rest.size() - 1);
        if (rest.back() != ',' || digits.empty() || digits.size() > 4 ||
            digits.find_first_not_of("0123456789") != std::string_view::npos)
            return std::nullopt;
    }
    // Ace, jack, queen and king are accepted only as letters, so "1" and "11" are refused here
    // although display names use those numbers.
    int rank;
    if (face == "a")
        rank = 1;
    else if (face == "j")
        rank = 11;
    else if (face == "q")
        rank = 12;
    else if (face == "k")
        rank = 13;
    else if (auto n = number(face); n && *n >= 2 && *n <= 10)
        rank = *n;
    else
        return std::nullopt;
    const char suit = s[c1 + 1];
    const std::string_view codeLetters = "dchs";  // same order as kSuitLetters
    const std::size_t index = codeLetters.find(suit);
    if (index == std::string_view::npos) return std::nullopt;
    return "card/" + std::string(1, kSuitLetters[index]) + std::to_string(rank);
}

// The queen and king figures are not in this table. isCardPart and allNames each list them, so a
// change to those names must be made in both.
const std::array<std::string_view, 13> kCardParts = {"back",   "blank",     "edge",     "mask",   "tint",
                                                     "glow",   "badge",     "suit_D",   "suit_C", "suit_H",
                                                     "suit_S", "figure_JB", "figure_JR"};

bool isCardPart(std::string_view part) {
    for (std::string_view p : kCardParts)
        if (p == part) return true;
    return part == "figure_QB" || part == "figure_QR" || part == "figure_KB" || part == "figure_KR";
}

// Resolves what follows the card prefix. The forms cannot be confused: parts are lower-case words
// without commas, display names start with a capital suit letter, and codes need two commas.
std::optional<std::string> canonicalCard(std::string_view rest) {
    if (rest == "facedown") return std::string("card/back");
    if (isCardPart(rest)) return "card/" + std::string(rest);
    if (auto byName = cardByDisplayName(rest)) return byName;
    return cardByCode(rest);
}

// The face styles other than the plain deck: their prefix and how they draw.
struct StyledFaces {
    std::string_view prefix;
    CardFaceStyle style;
};
// The flags are four-colour, then large index. The slash ends each prefix, so "cardL/" does not
// match a "cardL4/" name and the order of the entries is free.
constexpr StyledFaces kStyledFaces[] = {
    {"card4/", {true, false}}, {"cardL/", {false, true}}, {"cardL4/", {true, true}}};

// A face of a style: the plain deck's face names (not its backs and parts) under the style's prefix.
std::optional<std::string> canonicalStyledFace(std::string_view name) {
    for (const StyledFaces& faces : kStyledFaces) {
        if (!startsWith(name, faces.prefix)) continue;
        const std::string_view rest = name.substr(faces.prefix.size());
        std::optional<std::string> plain = cardByDisplayName(rest);
        if (!plain) plain = cardByCode(rest);
        if (!plain) return std::nullopt;
        // Swaps the plain prefix of five characters, "card/", for the style's own: "cardL/q,h,"
        // becomes "card/H12" and then "cardL/H12".
        return std::string(faces.prefix) + plain->substr(5);
    }
    return std::nullopt;
}

}  // namespace

// Gives the one name under which a picture is cached, or nothing for an unknown name. No drawing
// happens here. A new kind of picture needs a branch both here and in makePicture, or picture
// cannot reach it.
std::optional<std::string> GameArt::canonicalName(std::string_view name) {
    if (auto styled = canonicalStyledFace(name)) return styled;
    if (startsWith(name, "card/")) return canonicalCard(name.substr(5));
    if (startsWith(name, "card_")) return canonicalCard(name.substr(5));
    // The empty prefix lets a bare number name an avatar, so "7", "guest/7" and "avatar_7" all
    // become "avatar/7".
    for (std::string_view prefix : {"avatar/", "avatar_", "guest/", ""}) {
        if (!startsWith(name, prefix)) continue;
        if (auto n = number(name.substr(prefix.size())); n && *n >= 1 && *n <= kAvatarCount)
            return "avatar/" + std::to_string(*n);
    }
    if (name == "loading_wheel") return std::string("icon/loading");  // the menus' name for it
    if (startsWith(name, "ui/button_")) {
        std::string_view colour = name.substr(10);
        // Requires more than the suffix's 8 characters so that a colour is left: "red_pressed" is
        // cut to "red". The full name, suffix included, is what gets returned.
        const bool pressed = colour.size() > 8 && colour.substr(colour.size() - 8) == "_pressed";
        if (pressed) colour.remove_suffix(8);
        if (isButtonColour(colour)) return std::string(name);
        return std::nullopt;
    }
    if (name == "ui/panel" || name == "ui/window" || name == "ui/dialog_bg" || name == "ui/toast_bg" ||
        name == "ui/shade" || name == "ui/bar_track" || name == "ui/bar_fill" || name == "wheel/pointer")
        return std::string(name);
    if (startsWith(name, "wheel/disc_")) {
        // The sector limits are applied here; makePicture passes the number on as it comes.
        if (auto n = number(name.substr(11)); n && *n >= kWheelMinSectors && *n <= kWheelMaxSectors)
            return "wheel/disc_" + std::to_string(*n);
        return std::nullopt;
    }
    if (name == "table/bg0" || name == "table/bg1" || name == "table/bg2") return std::string(name);
    // Has to come before the general icon test, since the table there holds only the plain
    // "timer_ring". Step 0 is tested by hand because number refuses it.
    if (startsWith(name, "icon/timer_ring_")) {
        const std::string_view digits = name.substr(16);
        if (digits == "0") return std::string(name);
        if (auto n = number(digits); n && *n <= 100) return std::string(name);
        return std::nullopt;
    }
    if (startsWith(name, "icon/")) {
        for (std::string_view icon : kIconNames)
            if (name.substr(5) == icon) return std::string(name);
    }
    return std::nullopt;
}

// The names prepareAll draws in advance, all in canonical form so that they match the cache keys.
// Styled faces, numbered timer rings and wheel discs other than 8 sectors are left out; picture
// draws those when first asked.
std::vector<std::string> GameArt::allNames() {
    std::vector<std::string> names;
    for (char suit : kSuitLetters)
        for (int rank = 1; rank <= 13; ++rank)
            names.push_back("card/" + std::string(1, suit) + std::to_string(rank));
    for (std::string_view part : kCardParts) names.push_back("card/" + std::string(part));
    for (std::string_view part : {"figure_QB", "figure_QR", "figure_KB", "figure_KR"})
        names.push_back("card/" + std::string(part));
    for (int i = 1; i <= kAvatarCount; ++i) names.push_back("avatar/" + std::to_string(i));
    for (std::string_view colour : kButtonNames) {
        names.push_back("ui/button_" + std::string(colour));
        names.push_back("ui/button_" + std::string(colour) + "_pressed");
    }
    for (std::string_view n :
         {"ui/panel", "ui/window", "ui/dialog_bg", "ui/toast_bg", "ui/shade", "ui/bar_track", "ui/bar_fill",
          "wheel/pointer", "wheel/disc_8", "table/bg0", "table/bg1", "table/bg2"})
        names.emplace_back(n);
    for (std::string_view icon : kIconNames) names.push_back("icon/" + std::string(icon));
    return names;
}

// Expects a canonical name, as aliases such as "card_D12" are not resolved here. prepareAll calls
// this from several threads at once, so the drawing functions it reaches must not share state that
// they change.
std::optional<Image> makePicture(std::string_view name) {
    for (const StyledFaces& faces : kStyledFaces) {
        if (!startsWith(name, faces.prefix)) continue;
        const std::string_view part = name.substr(faces.prefix.size());
        const std::size_t suit = part.empty() ? std::string_view::npos : kSuitLetters.find(part[0]);
        // "cardL4/S1" leaves "S1": suit position 3 and rank 1. The length is tested before substr
        // so that an empty part is never cut at position 1.
        const auto rank = part.size() >= 2 ? number(part.substr(1)) : std::nullopt;
        if (suit == std::string_view::npos || !rank || *rank < 1 || *rank > 13) return std::nullopt;
        return makeCardFace(static_cast<CardSymbols>(suit), *rank, faces.style);
    }
    if (startsWith(name, "card/")) {
        const std::string_view part = name.substr(5);
        if (part == "back") return makeCardBack();
        if (part == "blank") return makeBlankCard();
        if (part == "edge") return makeCardEdge();
        if (part == "mask") return makeCardMask();
        if (part == "tint") return makeCardTint();
        if (part == "glow") return makeCardGlow();
        if (part == "badge") return makePointsBadge();
        // The exact length makes part[5] valid and refuses anything after the letter, such as
        // "suit_HH".
        if (startsWith(part, "suit_") && part.size() == 6) {
            const std::size_t suit = kSuitLetters.find(part[5]);
            if (suit == std::string_view::npos) return std::nullopt;
            return makeSuitSymbol(static_cast<CardSymbols>(suit), 48);
        }
        if (startsWith(part, "figure_") && part.size() == 9) {
            // "figure_QR" has Q at 7 and R at 8, giving rank 12 in the red set. Rank 0 marks an
            // unknown letter.
            const int rank = part[7] == 'J' ? 11 : part[7] == 'Q' ? 12 : part[7] == 'K' ? 13 : 0;
            if (rank == 0 || (part[8] != 'B' && part[8] != 'R')) return std::nullopt;
            return makeCourtFigure(rank, part[8] == 'R');
        }
        // Faces come after the named parts. Those begin with a lower-case letter, so none can pass
        // for a suit letter.
        if (part.size() >= 2) {
            const std::size_t suit = kSuitLetters.find(part[0]);
            const auto rank = number(part.substr(1));
            if (suit != std::string_view::npos && rank && *rank >= 1 && *rank <= 13)
                return makeCardFace(static_cast<CardSymbols>(suit), *rank);
        }
        return std::nullopt;
    }
    if (startsWith(name, "avatar/")) {
        const auto n = number(name.substr(7));
        if (!n || *n < 1 || *n > kAvatarCount) return std::nullopt;
        return makeAvatar(*n);
    }
    if (startsWith(name, "ui/button_")) {
        std::string_view colour = name.substr(10);
        const bool pressed = colour.size() > 8 && colour.substr(colour.size() - 8) == "_pressed";
        if (pressed) colour.remove_suffix(8);
        if (!isButtonColour(colour)) return std::nullopt;
        return makeButton(colour, pressed);
    }
    if (name == "ui/panel") return makePanel();
    if (name == "ui/window") return makeWindowPanel();
    if (name == "ui/bar_track") return makeBarTrack();
    if (name == "ui/bar_fill") return makeBarFill();
    if (name == "wheel/pointer") return makeWheelPointer();
    if (startsWith(name, "wheel/disc_")) {
        const auto n = number(name.substr(11));
        if (!n) return std::nullopt;
        return makeWheelDisc(*n);
    }
    if (name == "ui/dialog_bg") return makeDialogBackground();
    if (name == "ui/toast_bg") return makeToastBackground();
    if (name == "ui/shade") return makeShade();
    // The length of 9 makes position 8 the last character, so "table/bg2" gives felt 2 and
    // "table/bg10" is refused.
    if (startsWith(name, "table/bg") && name.size() == 9 && name[8] >= '0' && name[8] <= '2')
        return makeFelt(name[8] - '0');
    if (startsWith(name, "icon/timer_ring_")) {
        const std::string_view digits = name.substr(16);
        const auto n = digits == "0" ? std::optional<int>(0) : number(digits);
        if (!n || *n > 100) return std::nullopt;
        return makeTimerRing(*n);
    }
    if (startsWith(name, "icon/")) return makeIcon(name.substr(5));
    return std::nullopt;
}

const Image* GameArt::picture(std::string_view name) {
    // A canonical name already in the cache is found without any parsing. An alias misses here and
    // is resolved again on each call.
    if (auto hit = cache_.find(name); hit != cache_.end()) return &hit->second;
    const auto canonical = canonicalName(name);
    if (!canonical) return nullptr;
    auto it = cache_.find(*canonical);
    if (it == cache_.end()) {
        auto made = makePicture(*canonical);
        // A failed or empty picture is not remembered, so the next request tries to draw it again.
        if (!made || made->empty()) return nullptr;
        it = cache_.emplace(*canonical, std::move(*made)).first;
    }
    // Aliases share the canonical picture's pixels through its own entry; remember nothing under the alias
    // so the cache holds each picture once.
    return &it->second;
}

// Lets a caller tell whether two names mean the same picture without drawing either: "card_q,h,"
// and "card/H12" give the same key. An unknown name comes back unchanged.
std::string GameArt::pictureKey(std::string_view name) {
    if (auto canonical = canonicalName(name)) return std::move(*canonical);
    return std::string(name);
}

// Erasing destroys the image, so pointers that picture returned for it must no longer be used.
// Releasing by an alias drops the picture for all its names; a later request draws it anew.
void GameArt::release(std::string_view name) {
    auto it = cache_.find(name);
    if (it == cache_.end()) {
        const auto canonical = canonicalName(name);
        if (!canonical) return;
        it = cache_.find(*canonical);
    }
    if (it != cache_.end()) cache_.erase(it);
}

// Draws what is missing and returns how many of the listed names are ready. Names already cached
// are skipped, so a second call only retries those that failed or were released.
int GameArt::prepareAll(int threads) {
    std::vector<std::string> missing;
    for (const std::string& name : allNames())
        if (cache_.find(name) == cache_.end()) missing.push_back(name);
    // Each picture is drawn from nothing but its name, so helpers can draw them side by side; the cache
    // itself is only touched here, after they are done.
    std::vector<std::optional<Image>> made(missing.size());
    // At least one worker, and no more than there are pictures: threads -2 gives 1, and 8 threads
    // for 3 pictures give 3. The inner max keeps the upper bound at 1 when nothing is missing, as
    // clamp needs low <= high.
    const std::size_t workers = std::clamp<std::size_t>(static_cast<std::size_t>(std::max(threads, 1)), 1,
                                                        std::max<std::size_t>(missing.size(), 1));
    // Each fetch hands out an index once, so no two workers write the same slot. The result vector
    // has its full size before any thread starts and does not move while they write.
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i = next++; i < missing.size(); i = next++) made[i] = makePicture(missing[i]);
    };
    std::vector<std::thread> helpers;
    // Counts from 1 because the calling thread is a worker too. With one worker no thread is
    // started and everything is drawn here.
    for (std::size_t i = 1; i < workers; ++i) helpers.emplace_back(work);
    work();
    // Every helper must have finished before the results are read; they also refer to local
    // variables of this call.
    for (std::thread& helper : helpers) helper.join();
    for (std::size_t i = 0; i < missing.size(); ++i)
        if (made[i] && !made[i]->empty()) cache_.emplace(missing[i], std::move(*made[i]));
    // Counts entries cached before this call as well, so the result equals the size of allNames()
    // when nothing failed.
    int ready = 0;
    for (const std::string& name : allNames())
        if (cache_.find(name) != cache_.end()) ++ready;
    return ready;
}

}  // namespace gr
