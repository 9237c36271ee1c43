// The match history kept on the device: every finished match with its hands (the deck order and every
// move, so a hand can be played again), the points of each hand, the final scores, the stake and the
// opponent. Kept in a store of its own (the game gives it a file beside the preferences, saved atomically):
// one entry per match, so an entry that cannot be read is left in place untouched and the others still
// show. The newest kMaxMatches are kept.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/preference_store.h"

namespace gr {

// One move of a hand as recorded. Seats are table positions (0 the local seat).
struct RecordedMove {
    enum class Kind : char {
        Upcard = 'U',
        TakeDiscard = 'T',
        DrawStock = 'S',
        Pass = 'P',
        Knock = 'K',  // `order`: the local hand's order at the knock (its melds count where they lie)
        Discard = 'D',
    };
    Kind kind = Kind::Upcard;
    int seat = -1;  // -1 for the upcard
    std::string card;
    bool knocked = false;  // a discard that ends a knock
    std::vector<std::string> order;
    friend bool operator==(const RecordedMove&, const RecordedMove&) = default;
};

struct RoundRecord {
    int round = 0;                    // the hand's number in its match (1, 2, ...)
    std::vector<std::string> order;   // the deck's draw order, 52 card codes
    std::vector<RecordedMove> moves;  // in the order they were made
    std::array<int, 2> points{};      // won in this hand by seat 0 and seat 1
    std::array<int, 2> totals{};      // the match totals after it
    friend bool operator==(const RoundRecord&, const RoundRecord&) = default;
};

struct MatchRecord {
    int id = 0;                   // given by the history when added
    std::int64_t finishedAt = 0;  // seconds since the epoch
    std::string mode;             // "Offline", "Online", "PlayWithFriends"
    std::string opponent;         // the other seat's name
    std::string opponentLevel;    // the computer's level ("Basic", ...); empty for a person
    int stake = 0;
    bool won = false;
    std::array<int, 2> scores{};  // final totals of seat 0 and seat 1
    std::vector<RoundRecord> rounds;
    friend bool operator==(const MatchRecord&, const MatchRecord&) = default;
};

// The stored text of a match, and back; decoding gives nothing for a text that is not a whole, valid
// record (every deck order 52 card codes, every move of a known kind with a card code and a seat).
std::string encodeMatch(const MatchRecord& match);
std::optional<MatchRecord> decodeMatch(std::string_view text);

class MatchHistory {
public:
    static constexpr int kMaxMatches = 100;
    static constexpr std::string_view kKeyPrefix = "match.";

    explicit MatchHistory(PreferenceStore& store) : store_(store) {}

    // Stores the match as the newest (its id is set), drops the oldest beyond kMaxMatches, saves.
    // Returns the id; 0 when the store could not be saved (the match stays in memory until the next save).
    int add(MatchRecord match);
    // Newest first; entries that cannot be read are left out (and left in the store as they are).
    std::vector<MatchRecord> matches() const;
    std::optional<MatchRecord> match(int id) const;
    // Entries in the store that cannot be read.
    int unreadable() const;

private:
    std::vector<int> ids() const;  // ascending
    PreferenceStore& store_;
};

}  // namespace gr
