// The match history's store: records read back whole, an entry that cannot be read is left as it is while
// the others show, the oldest go past the limit, and a damaged file is set aside without stopping the game.
#include "app/match_history.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "cards/deck.h"
#include "platform/log.h"
#include "platform/store/file_preference_store.h"
#include "platform/store/map_preference_store.h"

namespace gr {
namespace {

// Builds a finished match whose result follows from the two scores: (100, 20) gives won as true
// and round points {0, 20}, (30, 104) gives won as false and points {0, 104}. The id is left at
// its default, because MatchHistory::add hands it out, so a test that compares whole records has
// to set the id itself.
MatchRecord sampleMatch(int scoreA, int scoreB) {
    MatchRecord m;
    m.finishedAt = 1767000000;
    m.mode = "Offline";
    m.opponent = "Gavin \"the <b>\" Smith";  // quotes and markup survive as text
    m.opponentLevel = "Strong";
    m.stake = 250;
    m.won = scoreA > scoreB;
    m.scores = {scoreA, scoreB};
    RoundRecord r;
    r.round = 1;
    r.order = packCodes();
    // One move of each of five kinds, so that a round trip covers seat -1, an empty card, a list
    // of melds and a set flag. The refusal cases below look for the text "P0:7,d,", which comes
    // from the Pass move, so changing that move means changing those cases too.
    r.moves = {{RecordedMove::Kind::Upcard, -1, "7,d,", false, {}},
               {RecordedMove::Kind::Pass, 0, "7,d,", false, {}},
               {RecordedMove::Kind::TakeDiscard, 1, "7,d,", false, {}},
               {RecordedMove::Kind::Knock, 1, "", false, {"a,c,", "10,h,"}},
               {RecordedMove::Kind::Discard, 1, "k,s,", true, {}}};
    r.points = {0, scoreB};
    r.totals = {scoreA, scoreB};
    m.rounds.push_back(r);
    return m;
}

// Ids count up from 1 while matches() lists the highest id first, so the second record added is
// all[0]. The whole record is compared, which also covers the quotes and markup in the opponent's
// name.
TEST(MatchHistoryStore, MatchesReadBackWholeNewestFirst) {
    MemoryPreferenceStore store;
    MatchHistory history(store);
    const int first = history.add(sampleMatch(100, 20));
    const int second = history.add(sampleMatch(30, 104));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    const std::vector<MatchRecord> all = history.matches();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].id, 2);
    MatchRecord expected = sampleMatch(30, 104);
    expected.id = 2;
    EXPECT_EQ(all[0], expected);
    // Two adds must have saved at least twice, so a finished match does not wait for some later
    // save.
    EXPECT_GE(store.saveCount(), 2);
}

// The two bad entries are written straight into the store under the keys the history uses, behind
// its back. Entries 1 and 4 are then read, 2 and 3 are counted as unreadable, and the text of
// entry 2 is still there unchanged.
TEST(MatchHistoryStore, AnUnreadableEntryStaysAsItIsAndTheOthersShow) {
    MemoryPreferenceStore store;
    MatchHistory history(store);
    history.add(sampleMatch(100, 20));
    store.setString("match.2", "{\"id\": 2, \"rounds\": [");  // cut short
    store.setInt("match.3", 7);                               // not text at all
    // This add has to step over the occupied keys 2 and 3 and take 4. Numbering from the count of
    // readable matches would give 2 and overwrite the damaged text.
    history.add(sampleMatch(10, 100));
    EXPECT_EQ(history.matches().size(), 2u);
    EXPECT_EQ(history.unreadable(), 2);
    EXPECT_EQ(store.getString("match.2"), "{\"id\": 2, \"rounds\": [");
    EXPECT_EQ(history.matches().front().id, 4) << "a new match never takes an unreadable one's place";
}

TEST(MatchHistoryStore, KeepsTheNewestHundred) {
    MemoryPreferenceStore store;
    MatchHistory history(store);
    // With a limit of N, the loop hands out ids 1 to N + 5 and the five oldest are dropped, so the
    // list runs from N + 5 down to 6 whatever N is.
    for (int i = 0; i < MatchHistory::kMaxMatches + 5; ++i) history.add(sampleMatch(100, i));
    const std::vector<MatchRecord> all = history.matches();
    ASSERT_EQ(all.size(), static_cast<size_t>(MatchHistory::kMaxMatches));
    EXPECT_EQ(all.front().id, MatchHistory::kMaxMatches + 5);
    EXPECT_EQ(all.back().id, 6);
}

// One refused text; what is printed when the text is accepted after all, since the text alone
// would not show which rule failed.
struct BadText {
    const char* what;
    std::string text;
};

class DecodeRefuses : public ::testing::TestWithParam<BadText> {};

TEST_P(DecodeRefuses, TextThatIsNoWholeRecord) {
    EXPECT_EQ(decodeMatch(GetParam().text), std::nullopt) << GetParam().what;
}

// Encodes a good record and damages one place in it, so a refusal can only come from that change.
// Only the first occurrence is replaced, and from must match the encoder's output exactly,
// including quotes and the lack of spaces.
std::string withReplaced(const std::string& from, const std::string& to) {
    std::string text = encodeMatch(sampleMatch(100, 20));
    const size_t at = text.find(from);
    // A sample that no longer holds the piece would make the case pass for the wrong reason.
    if (at == std::string::npos) ADD_FAILURE() << "the sample record holds no " << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// Each case breaks one rule of a whole record. Turning "3,c," into "2,c," keeps the order's length
// but repeats a card, while cutting the closing "a,d," leaves the order one card short. The move
// cases change the kind letter, the seat digit or the card.
INSTANTIATE_TEST_SUITE_P(
    Texts, DecodeRefuses,
    ::testing::Values(BadText{"empty", ""}, BadText{"not an object", "[1,2]"},
                      BadText{"a card twice in the order", withReplaced("3,c,", "2,c,")},
                      BadText{"a short order", withReplaced("a,d,\"", "\"")},
                      BadText{"an unknown move", withReplaced("\"P0:7,d,\"", "\"X0:7,d,\"")},
                      BadText{"a seat out of range", withReplaced("\"P0:7,d,\"", "\"P7:7,d,\"")},
                      BadText{"a move without a card", withReplaced("\"P0:7,d,\"", "\"P0:\"")},
                      BadText{"scores that are not two numbers",
                              withReplaced("\"scores\":[100,20]", "\"scores\":[100]")}));

TEST(MatchHistoryStore, DamagedFileIsSetAsideAndTheHistoryStartsAgain) {
    // The process id in the folder name keeps test runs that go on at the same time from sharing a
    // file.
    const auto folder =
        std::filesystem::temp_directory_path() / ("history-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto file = folder / "match_history.json";
    {
        // The stream lives in its own block so that it is closed, and the text is on disk, before
        // the store opens the file.
        std::ofstream out(file);
        out << "{ not json";
    }
    RecordingLogger logger;
    {
        // The first store is destroyed at the end of this block, before a second one opens the
        // same file.
        FilePreferenceStore store(file, logger, [] { return std::int64_t{1767000000}; });
        // An ASSERT, because the next line dereferences the optional path.
        ASSERT_TRUE(store.setAsideFile().has_value());
        EXPECT_TRUE(std::filesystem::exists(*store.setAsideFile())) << "the damaged text is kept";
        MatchHistory history(store);
        EXPECT_TRUE(history.matches().empty());
        EXPECT_EQ(history.add(sampleMatch(100, 3)), 1);
    }
    // A second store over the same path shows that the new record reached the file and that the
    // file can be read again.
    FilePreferenceStore again(file, logger);
    EXPECT_EQ(MatchHistory(again).matches().size(), 1u);
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace gr
