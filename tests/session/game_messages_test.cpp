// The message catalogue: the game's own methods, each with its argument list, and the checks a received
// call passes before the session acts on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "cards/deck.h"
#include "session/game_messages.h"
#include "session/photon_manager.h"

namespace gr {
namespace {

// Exercises the message catalogue and the value checks beside it, without a running session.
// Method names are looked up with findMessage, which gives null for a name the catalogue does not
// hold. The parameterised cases pass the shape found this way to checkArguments along with a
// RemoteCall, and an empty result means the arguments fit. The remaining tests feed card codes,
// whole packs and clock seconds straight to their helpers, so no test depends on another.
TEST(GameMessages, TheCatalogueHoldsTheThirtyGameMethodsAndTheTwoOfRejoinOnce) {
    std::set<std::string_view> names;
    // The set drops repeated names, so a size equal to the catalogue's shows that no method is
    // listed twice.
    for (const MessageShape& shape : allMessages()) names.insert(shape.method);
    EXPECT_EQ(allMessages().size(), 32u);
    EXPECT_EQ(names.size(), 32u);
    for (const char* method : {"onTableState", "onSeatHandedBack"}) {
        // An assertion rather than an expectation: the next line dereferences the result, so a
        // missing entry has to end the test here.
        ASSERT_NE(findMessage(method), nullptr) << method;
        EXPECT_EQ(findMessage(method)->sender, SenderRule::Master) << "only the master's table counts";
    }
    for (const char* method : {"onPublishBetAmount", "setDeck", "dealACK", "setNextPlayerTurn", "onAckTurnOver",
                               "onRecvRemaininTime", "setDeckForNextRound", "updateAccDecCount"})
        EXPECT_NE(findMessage(method), nullptr) << method;
    EXPECT_EQ(findMessage("onForeTurnOver"), nullptr) << "unused senders are not received";
    EXPECT_EQ(findMessage("setdeck"), nullptr) << "names are case-sensitive";
}

struct ArgCase {
    const char* method;
    std::vector<RoomValue> args;
    bool fits;
};

class ArgumentCheck : public ::testing::TestWithParam<ArgCase> {};

TEST_P(ArgumentCheck, CountAndTypesMustMatch) {
    const ArgCase& c = GetParam();
    const MessageShape* shape = findMessage(c.method);
    ASSERT_NE(shape, nullptr);
    // The optional holds the reason for a refusal, which the failure message below prints.
    const auto why = checkArguments(*shape, RemoteCall{c.method, c.args, 1});
    EXPECT_EQ(!why.has_value(), c.fits) << (why ? *why : std::string("fits"));
}

// Near misses surround each accepted call: one argument too few, one too many, or one of the wrong
// type. Whole 3 passes where 3.5f does, but true does not; a bare 2 is no Seat, and 0 does not
// stand in for false.
INSTANTIATE_TEST_SUITE_P(
    Calls, ArgumentCheck,
    ::testing::Values(ArgCase{"onAddNewCardToPlayer", {2, std::string("a,d,"), 1}, true},
                      ArgCase{"onAddNewCardToPlayer", {2, std::string("a,d,")}, false},
                      ArgCase{"onAddNewCardToPlayer", {2, std::string("a,d,"), 1, 5}, false},
                      ArgCase{"onAddNewCardToPlayer", {std::string("2"), std::string("a,d,"), 1}, false},
                      ArgCase{"dealACK", {protocol::Seat{2}}, true},
                      ArgCase{"dealACK", {2}, false},
                      ArgCase{"onRecvRemaininTime", {3.5f, 1, 0}, true},
                      ArgCase{"onRecvRemaininTime", {3, 1, 0}, true},
                      ArgCase{"onRecvRemaininTime", {true, 1, 0}, false},
                      ArgCase{"onWaitTimeOver", {}, true},
                      ArgCase{"onWaitTimeOver", {true}, false},
                      ArgCase{"setDeck", {protocol::TextList{"a,d,"}}, true},
                      ArgCase{"setDeck", {std::string("a,d,")}, false},
                      ArgCase{"onGameFinished", {std::string("a,d,*|"), false, false}, true},
                      ArgCase{"onGameFinished", {std::string("a,d,*|"), 0, false}, false}));

TEST(GameMessages, CardCodesAndPacks) {
    EXPECT_TRUE(isCardCode("a,d,"));
    EXPECT_TRUE(isCardCode("10,s,"));
    for (const char* bad : {"", "0,d,", "x,d,", "a,z,", "a,d", "11,h,"}) EXPECT_FALSE(isCardCode(bad)) << bad;

    std::vector<std::string> pack = packCodes();
    EXPECT_TRUE(isOnePack(pack));
    std::reverse(pack.begin(), pack.end());
    EXPECT_TRUE(isOnePack(pack)) << "any order of one pack";
    std::vector<std::string> twice = pack;
    // Overwriting the last card keeps the count right, so a check of size alone would let this
    // pack through.
    twice.back() = twice.front();
    EXPECT_FALSE(isOnePack(twice)) << "a card twice";
    pack.pop_back();
    EXPECT_FALSE(isOnePack(pack)) << "a card short";
}

TEST(RoomCode, SecondsAndHundredthsOfTheMinute) {
    struct Case {
        double seconds;
        const char* code;
    };
    // Hundredths are cut, not rounded up: 59.999 gives 5999, never 6000. Values outside the minute
    // are clamped, so -3 gives 0000 and 75 gives 5999, and the code keeps four digits.
    for (const Case& c : {Case{12.07, "1207"}, Case{0.0, "0000"}, Case{59.999, "5999"}, Case{5.5, "0550"},
                          Case{-3, "0000"}, Case{75, "5999"}})
        EXPECT_EQ(PhotonManager::makeRoomCode(c.seconds), c.code) << c.seconds;
}

}  // namespace
}  // namespace gr
