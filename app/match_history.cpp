/*
 * Turns finished matches into JSON text and back, and keeps them in a preference store under one
 * numbered key per match. Encoding trusts the record it is given, while decoding checks every part
 * and gives nothing for the whole match as soon as one part fails. The history methods hold no
 * list of their own: each call scans the store's keys for ids, then decodes the entries it needs.
 * An id is therefore both the key's number and the age order, higher meaning newer.
 */
#include "app/match_history.h"

#include <algorithm>
#include <charconv>

#include "cards/card.h"
#include "platform/json.h"

namespace gr {

namespace {

// Moves are kept short, the file holds many hands: "<kind><seat>:<card>" ("T1:k,s,"), a knocked discard
// with "!" after the seat ("D0!:9,h,"), a knock's order as codes joined by ";", the upcard's seat "-".
std::string encodeMove(const RecordedMove& move) {
    // The enumerators' values are the letters themselves, so the cast writes the kind straight
    // into the text and decodeMove can cast it back.
    std::string text(1, static_cast<char>(move.kind));
    text += move.seat < 0 ? std::string("-") : std::to_string(move.seat);
    if (move.knocked) text += '!';
    text += ':';
    if (move.kind == RecordedMove::Kind::Knock) {
        for (size_t i = 0; i < move.order.size(); ++i) text += (i ? ";" : "") + move.order[i];
    } else {
        text += move.card;
    }
    return text;
}

// The code "0" is turned down explicitly, so even if parseCardCode accepts it, it never counts as
// a card in a deck or a move.
bool isCard(std::string_view code) {
    return parseCardCode(code).has_value() && code != "0";
}

std::optional<RecordedMove> decodeMove(std::string_view text) {
    using Kind = RecordedMove::Kind;
    const size_t colon = text.find(':');
    // A colon at index 2 or later leaves room for the kind letter and at least one seat character;
    // "T:k,s," has it at 1 and is rejected.
    if (text.size() < 3 || colon == std::string_view::npos || colon < 2) return std::nullopt;
    RecordedMove move;
    const char kind = text[0];
    // The letter is checked before the cast, because casting any other character would give a Kind
    // with no enumerator.
    if (kind != 'U' && kind != 'T' && kind != 'S' && kind != 'P' && kind != 'K' && kind != 'D')
        return std::nullopt;
    move.kind = static_cast<Kind>(kind);
    // For "D0!:9,h," the colon is at 3, so the seat part is "0!"; the mark comes off, seat 0 is
    // parsed from what is left, and the card is "9,h,".
    std::string_view seat = text.substr(1, colon - 1);
    if (!seat.empty() && seat.back() == '!') {
        move.knocked = true;
        seat.remove_suffix(1);
    }
    if (seat == "-") {
        move.seat = -1;
    } else {
        const auto [end, error] = std::from_chars(seat.data(), seat.data() + seat.size(), move.seat);
        // The end check refuses trailing characters such as "1x", which from_chars alone would
        // read as 1.
        if (error != std::errc() || end != seat.data() + seat.size() || move.seat < 0 || move.seat > 2)
            return std::nullopt;
    }
    // Only the upcard has no seat: "U-" and "T1" pass, "U0" and "T-" do not.
    if ((move.seat < 0) != (move.kind == Kind::Upcard)) return std::nullopt;
    const std::string_view rest = text.substr(colon + 1);
    if (move.kind == Kind::Knock) {
        size_t start = 0;
        while (start < rest.size()) {
            // The last code has no ";" after it, so find gives npos and min cuts it at the end of
            // the text. An empty order skips the loop and is accepted.
            const size_t end = std::min(rest.find(';', start), rest.size());
            const std::string_view code = rest.substr(start, end - start);
            // Twelve codes are the most a knock may hold; a thirteenth rejects the move.
            if (!isCard(code) || move.order.size() >= 12) return std::nullopt;
            move.order.emplace_back(code);
            start = end + 1;
        }
        return move;
    }
    if (!isCard(rest)) return std::nullopt;
    move.card = std::string(rest);
    return move;
}

// Reads a member only if its JSON type fits T, since get would throw on a text where a number is
// expected. A missing member and one of the wrong type both give nothing, and a number written as
// 1.0 is no integer here.
template <typename T>
std::optional<T> field(const nlohmann::json& object, const char* name) {
    auto it = object.find(name);
    if (it == object.end()) return std::nullopt;
    if constexpr (std::is_same_v<T, std::string>) {
        if (!it->is_string()) return std::nullopt;
    } else if constexpr (std::is_same_v<T, bool>) {
        if (!it->is_boolean()) return std::nullopt;
    } else {
        if (!it->is_number_integer()) return std::nullopt;
    }
    return it->get<T>();
}

// Takes an array of exactly two integers, seat 0 first; any other length gives nothing.
std::optional<std::array<int, 2>> pair(const nlohmann::json& object, const char* name) {
    auto it = object.find(name);
    if (it == object.end() || !it->is_array() || it->size() != 2) return std::nullopt;
    std::array<int, 2> out{};
    for (size_t i = 0; i < 2; ++i) {
        if (!(*it)[i].is_number_integer()) return std::nullopt;
        out[i] = (*it)[i].get<int>();
    }
    return out;
}

// Gives the number from a key such as "match.7". Keys without the prefix, without digits, with
// anything after the digits, too large for an int, or not above zero give nothing, so other
// entries in the store are passed over.
std::optional<int> idOfKey(std::string_view key) {
    if (key.substr(0, MatchHistory::kKeyPrefix.size()) != MatchHistory::kKeyPrefix) return std::nullopt;
    const std::string_view digits = key.substr(MatchHistory::kKeyPrefix.size());
    int id = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || id <= 0)
        return std::nullopt;
    return id;
}

std::string keyOf(int id) {
    return std::string(MatchHistory::kKeyPrefix) + std::to_string(id);
}

}  // namespace

std::string encodeMatch(const MatchRecord& match) {
    nlohmann::json rounds = nlohmann::json::array();
    for (const RoundRecord& r : match.rounds) {
        std::string order;
        // No separator is needed, because each card code ends with its own second comma, which is
        // where decodeMatch cuts.
        for (const std::string& code : r.order) order += code;
        nlohmann::json moves = nlohmann::json::array();
        for (const RecordedMove& m : r.moves) moves.push_back(encodeMove(m));
        rounds.push_back({{"round", r.round},
                          {"order", order},
                          {"moves", moves},
                          {"points", {r.points[0], r.points[1]}},
                          {"totals", {r.totals[0], r.totals[1]}}});
    }
    const nlohmann::json doc = {{"id", match.id},
                                {"finishedAt", match.finishedAt},
                                {"mode", match.mode},
                                {"opponent", match.opponent},
                                {"opponentLevel", match.opponentLevel},
                                {"stake", match.stake},
                                {"won", match.won},
                                {"scores", {match.scores[0], match.scores[1]}},
                                {"rounds", rounds}};
    return dumpJson(doc);
}

// Works on untrusted text: all fields are read first and tested together, and the record is filled
// only once they are all present with the right types. One bad round or move discards the match
// rather than returning part of it.
std::optional<MatchRecord> decodeMatch(std::string_view text) {
    JsonResult parsed = parseJson(text);
    if (!parsed.value || !parsed.value->is_object()) return std::nullopt;
    const nlohmann::json& doc = *parsed.value;
    MatchRecord match;
    auto id = field<int>(doc, "id");
    auto finishedAt = field<std::int64_t>(doc, "finishedAt");
    auto mode = field<std::string>(doc, "mode");
    auto opponent = field<std::string>(doc, "opponent");
    auto level = field<std::string>(doc, "opponentLevel");
    auto stake = field<int>(doc, "stake");
    auto won = field<bool>(doc, "won");
    auto scores = pair(doc, "scores");
    auto rounds = doc.find("rounds");
    if (!id || !finishedAt || !mode || !opponent || !level || !stake || !won || !scores ||
        rounds == doc.end() || !rounds->is_array())
        return std::nullopt;
    match.id = *id;
    match.finishedAt = *finishedAt;
    match.mode = *mode;
    match.opponent = *opponent;
    match.opponentLevel = *level;
    match.stake = *stake;
    match.won = *won;
    match.scores = *scores;
    for (const nlohmann::json& r : *rounds) {
        if (!r.is_object()) return std::nullopt;
        RoundRecord round;
        auto number = field<int>(r, "round");
        auto order = field<std::string>(r, "order");
        auto points = pair(r, "points");
        auto totals = pair(r, "totals");
        auto moves = r.find("moves");
        if (!number || !order || !points || !totals || moves == r.end() || !moves->is_array())
            return std::nullopt;
        round.round = *number;
        round.points = *points;
        round.totals = *totals;
        // The order is the codes one after another: each ends with its second comma.
        std::string_view rest = *order;
        while (!rest.empty()) {
            const size_t first = rest.find(',');
            // "k,s,9,h," has its second comma at index 3, so the first four characters "k,s," are
            // one code and "9,h," remains. A tail without two commas rejects the match.
            const size_t second = first == std::string_view::npos ? first : rest.find(',', first + 1);
            if (second == std::string_view::npos) return std::nullopt;
            const std::string_view code = rest.substr(0, second + 1);
            if (!isCard(code)) return std::nullopt;
            round.order.emplace_back(code);
            rest.remove_prefix(second + 1);
        }
        // A copy is sorted so that round.order keeps the draw order. Sorting puts equal codes side
        // by side, so 52 codes with no equal neighbours are 52 different cards.
        std::vector<std::string> sorted = round.order;
        std::sort(sorted.begin(), sorted.end());
        if (sorted.size() != 52 || std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end())
            return std::nullopt;
        for (const nlohmann::json& m : *moves) {
            if (!m.is_string()) return std::nullopt;
            std::optional<RecordedMove> move = decodeMove(m.get<std::string>());
            if (!move) return std::nullopt;
            round.moves.push_back(std::move(*move));
        }
        match.rounds.push_back(std::move(round));
    }
    return match;
}

// Sorted as numbers, since as text "match.10" would come before "match.9". add() relies on this
// order for the newest id at the back and the oldest at the front.
std::vector<int> MatchHistory::ids() const {
    std::vector<int> out;
    for (const std::string& key : store_.keys())
        if (auto id = idOfKey(key)) out.push_back(*id);
    std::sort(out.begin(), out.end());
    return out;
}

int MatchHistory::add(MatchRecord match) {
    const std::vector<int> existing = ids();
    // The id is set before encoding because the stored text carries it too. With ids 5, 6 and 9
    // the new match gets 10; gaps are not filled, which keeps higher ids newer.
    match.id = existing.empty() ? 1 : existing.back() + 1;
    store_.setString(keyOf(match.id), encodeMatch(match));
    // The oldest go once there are more than the limit, readable or not.
    const int surplus = static_cast<int>(existing.size()) + 1 - kMaxMatches;
    // The ids were read before the new match was stored, hence the + 1 in surplus. With 100
    // already there it is 1 and the lowest id goes; with 99 or fewer it is zero or negative and
    // nothing is deleted.
    for (int i = 0; i < surplus; ++i) store_.deleteKey(keyOf(existing[static_cast<size_t>(i)]));
    // Ids start at 1, so 0 cannot be mistaken for a stored match.
    return store_.save() ? match.id : 0;
}

// Walks the ascending ids backwards and decodes every entry on each call, so the cost grows with
// the number of stored matches.
std::vector<MatchRecord> MatchHistory::matches() const {
    std::vector<MatchRecord> out;
    const std::vector<int> all = ids();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (auto m = decodeMatch(store_.getString(keyOf(*it)))) out.push_back(std::move(*m));
    return out;
}

// Gives nothing both for an id that is not stored and for an entry that does not decode.
std::optional<MatchRecord> MatchHistory::match(int id) const {
    if (!store_.hasKey(keyOf(id))) return std::nullopt;
    return decodeMatch(store_.getString(keyOf(id)));
}

// Uses the same decoding test as matches(), so this count and the size of that list add up to the
// number of match keys.
int MatchHistory::unreadable() const {
    int n = 0;
    for (int id : ids())
        if (!decodeMatch(store_.getString(keyOf(id)))) ++n;
    return n;
}

}  // namespace gr
