// The bytes of a real exchange, kept beside the tests: any change to the wire form shows up here as a diff
// of a readable transcript. Regenerate with GR_UPDATE_GOLDEN=1 after a deliberate change.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/platform_inproc/hub_fixture.h"

namespace gr::inproc::testing {
namespace {

// Writes two digits per byte, high half first, so 0xaf becomes "af". The loop variable is unsigned
// because a negative char would index in front of the digits.
std::string hex(std::string_view bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

TEST(Transcript, TwoPlayersMeetAndExchangeCallsAsRecorded) {
    World w;
    std::ostringstream transcript;
    // The tap is set before the players are made, so that their first frames are recorded too. The
    // direction picks the decoder, and a frame that does not decode is still written, under the
    // name "?".
    w.hub.setFrameTap([&](server::ConnectionId id, bool toHub, std::string_view frame) {
        std::string name = "?";
        if (toHub) {
            if (auto m = protocol::decodeClientMessage(frame)) name = protocol::messageName(m.value());
        } else if (auto m = protocol::decodeServerMessage(frame)) {
            name = protocol::messageName(m.value());
        }
        if (name == "Ping" || name == "Pong") return;  // their timing is the clock's, not the protocol's
        // One line per frame, with the side and connection id, the direction, the message name and
        // the bytes. The name is only for the reader; the hex is what pins the wire form.
        transcript << (toHub ? "c" : "s") << id << (toHub ? " -> " : " <- ") << name << " " << hex(frame) << "\n";
    });
    Player& a = w.player("PF-A", "v4.1");
    Player& b = w.player("PF-B", "v4.1");
    w.create(a, "5312", seats(2, {{"PRT", text("knock")}, {"Private", text("1")}}));
    a.room->setLocalProperties({{"isRealPlayer", true}, {"avatar", std::int32_t{3}}});
    a.room->sendCall("onPublishBetAmount", {std::int32_t{100}, std::int32_t{1}}, RoomTarget::OthersKept);
    w.settle();
    w.join(b, "5312");
    b.room->sendCall("dealACK", {RoomSeatRef{2}}, RoomTarget::Master);
    a.room->sendCall("setDeck", {protocol::TextList{"a,d,", "10,s,"}}, RoomTarget::All);
    a.room->sendCall("onRecvRemaininTime", {2.5f, std::int32_t{2}, std::int32_t{0}}, RoomTarget::Seat, 2);
    w.settle();
    a.room->leaveRoom();
    w.settle();

    const std::string path = std::string(GR_GOLDEN_DIR) + "/two_players.txt";
    // Update mode skips instead of passing, so a run that has just written the file cannot be
    // taken for a comparison against it.
    if (std::getenv("GR_UPDATE_GOLDEN")) {
        std::ofstream(path) << transcript.str();
        GTEST_SKIP() << "transcript written";
    }
    std::ifstream in(path);
    // A missing file fails with a hint; otherwise it would look like a difference from an empty
    // transcript.
    ASSERT_TRUE(in.good()) << "no transcript; run with GR_UPDATE_GOLDEN=1";
    std::stringstream golden;
    golden << in.rdbuf();
    EXPECT_EQ(transcript.str(), golden.str());
}

}  // namespace
}  // namespace gr::inproc::testing
