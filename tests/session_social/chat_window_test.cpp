// The table chat: the cleaning of a line, the payload both ways, and a chat exchange between two seats of
// a private table over the in-process room service, with sides, names and the unread mark.
#include <memory>

#include "platform/scene/text_markup.h"
#include "table/hud/ui_chat_popup.h"
#include "tests/session/online_fixture.h"

namespace gr::test {
namespace {

// Bytes outside 7 bits are dropped, not replaced, so "h\xc3\xa9llo" loses two bytes and becomes
// "hllo". Spaces between words stay. Trimming has to follow the dropping, or the spaces beside a
// removed character would be left at the ends.
TEST(ChatLine, IsTrimmedAndKeptTo7BitCharacters) {
    struct Case {
        std::string typed, sent;
    } cases[] = {
        {"  hello  ", "hello"},
        {"\tgood game\n", "good game"},
        {"\xc3\xa9\xc3\xa0\xc3\xbc", ""},        // accented letters only
        {"h\xc3\xa9llo", "hllo"},
        {" \xc3\xa9 hi \xf0\x9f\x98\x80 ", "hi"},  // what is left is trimmed again
        {"   ", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(cleanChatLine(c.typed), c.sent) << c.typed;
}

// The name is written bare and the message between double quotes, neither escaped. The reader must
// therefore cope with a comma in the name, quotes and a backslash in the message, and a name of
// digits that has to stay text. Text of another shape, or without a message, gives nothing.
TEST(ChatPayload, IsWrittenUnescapedAndReadBackLeniently) {
    EXPECT_EQ(chatPayload("Robin", "hi"), "{ name : Robin,message :\"hi\"}");
    struct Case {
        std::string name, line;
    } cases[] = {{"Robin", "hi"}, {"Smith, John", "a, b"}, {"Q", "say \"hi\" now"}, {"42", "C:\\temp"}};
    for (const auto& c : cases) {
        auto read = readChatPayload(chatPayload(c.name, c.line));
        ASSERT_TRUE(read) << c.name;
        EXPECT_EQ(read->name, c.name);
        EXPECT_EQ(read->message, c.line);
    }
    EXPECT_FALSE(readChatPayload("hello"));
    EXPECT_FALSE(readChatPayload("{ name : Robin}"));
}

// Over-long parts are cut so the payload stays within what every seat reads, and nothing is cut that fits.
TEST(ChatPayload, TooLongPartsAreShortenedToWhatTheReaderTakes) {
    const std::string e = "\xc3\xa9";  // two bytes
    auto many = [](const std::string& piece, std::size_t n) {
        std::string s;
        for (std::size_t i = 0; i < n; ++i) s += piece;
        return s;
    };
    // The fixed text around the two parts, 22 bytes in the form checked above.
    const std::size_t frame = chatPayload("", "").size();
    // What name and line share. The long parts below must stay longer than this, or their rows
    // would pass without any cutting.
    const std::size_t room = kMaxChatPayloadBytes - frame;
    // The kept lengths are in bytes. When both parts are long each gets half and the line takes an
    // odd byte: a room of 101 gives 50 and 51. In the last row the name is one byte plus pairs, so
    // only odd lengths end on a whole character: a room of 100 leaves 98 beside "hi", and 97 are
    // kept.
    struct Case {
        const char* what;
        std::string name, line;
        std::size_t nameKept, lineKept;
    } cases[] = {
        {"exactly full", "Robin", std::string(room - 5, 'x'), 5, room - 5},
        {"one byte over", "Robin", std::string(room - 4, 'x'), 5, room - 5},
        {"long line", "Robin", std::string(20000, 'x'), 5, room - 5},
        {"long name, short line", std::string(20000, 'n'), "hi", room - 2, 2},
        {"both long", std::string(20000, 'n'), std::string(20000, 'x'), room / 2, room - room / 2},
        // a two-byte character across the cut stays whole or goes whole
        {"name cut inside a character", "a" + many(e, 10000), "hi", room - 2 - (room - 2 - 1) % 2, 2},
    };
    for (const auto& c : cases) {
        const std::string payload = chatPayload(c.name, c.line);
        // At most, not exactly: a cut that spares a two-byte character can leave one byte unused.
        EXPECT_LE(payload.size(), kMaxChatPayloadBytes) << c.what;
        auto read = readChatPayload(payload);
        ASSERT_TRUE(read) << c.what;
        EXPECT_EQ(read->name, c.name.substr(0, c.nameKept)) << c.what;
        EXPECT_EQ(read->message, c.line.substr(0, c.lineKept)) << c.what;
    }
}

// One seat's chat window, wired the way the table screen wires it.
struct SeatChat {
    // The callbacks hold this, so a SeatChat must stay where it was built. The window state is
    // read through open at each call, which lets a test open or close the window by setting the
    // flag.
    explicit SeatChat(OnlineSeat& s) : seat(s) {
        UIChatPopup::View view;
        view.messageNotificationIcon = &mark;
        view.showingChatWindow = [this] { return open; };
        ClientContext& ctx = *seat.client.context;
        popup = std::make_unique<UIChatPopup>(ctx, view, [this, &ctx](const std::string& payload) {
            seat.photon->SendMessageToRoomChat(ctx.PlayerProfile.playerName(), payload);
        });
        sub = ctx.Game.onMessageRecievedEvent.subscribe(
            [this](const std::string& sender, const std::string& m, bool own) { popup->OnMessageRecieved(sender, m, own); });
    }
    // Counts over everything the client has played, with no reset, so tests compare running
    // totals.
    int pings() const {
        int n = 0;
        for (const auto& p : seat.client.audio.played()) n += p.clip == audioClipResource(AudioClips::MessagePing) ? 1 : 0;
        return n;
    }
    // Borrowed, so the seat must outlive this object.
    OnlineSeat& seat;
    Node mark{"Mark"};
    bool open = false;
    std::unique_ptr<UIChatPopup> popup;
    // Declared last and so destroyed first, before the popup its callback uses.
    Subscription sub;
};

// The start of one's own line, which carries no name. Other players' lines go left with the
// escaped name in red and the text in green. end closes the color and the alignment for both.
const std::string kRight = "\n<align=right><color=white>";
std::string left(const std::string& name) { return "\n<align=left><color=red>" + escapeMarkup(name) + ": </color><color=green>"; }
std::string end() { return "</color></align>"; }

class ChatExchange : public ::testing::Test {
protected:
    // The order matters: the room code exists only once the host is in its room, and the guest's
    // options are made from it. The chats come last, when both seats are started.
    ChatExchange() {
        host = &t.add("Ann", creator());
        host->start();
        t.advance(2);
        guest = &t.add("Bea", joiner(host->photon->mRoomCode));
        guest->start();
        t.advance(2);
        ann = std::make_unique<SeatChat>(*host);
        bea = std::make_unique<SeatChat>(*guest);
    }
    // Declared first so that it is destroyed last, after the chats that refer to its seats.
    OnlineTable t;
    OnlineSeat* host = nullptr;
    OnlineSeat* guest = nullptr;
    std::unique_ptr<SeatChat> ann, bea;
};

TEST_F(ChatExchange, LinesShowOnTheirSidesAndRaiseTheUnreadMark) {
    ASSERT_TRUE(host->photon->inRoom());
    ASSERT_TRUE(guest->photon->inRoom());
    ann->popup->SubmitMessage("  hi Bea  ");
    t.advance(0.5);
    EXPECT_EQ(ann->popup->transcript(), kRight + escapeMarkup("hi Bea") + end());
    // Ann's window is closed too, but one's own line does not count as unread. The sound still
    // plays for both seats.
    EXPECT_FALSE(ann->popup->notificationShown());
    EXPECT_EQ(bea->popup->transcript(), left("Ann") + escapeMarkup("hi Bea") + end());
    EXPECT_TRUE(bea->popup->notificationShown());
    EXPECT_EQ(ann->pings(), 1);
    EXPECT_EQ(bea->pings(), 1);

    // Bea reads with the window open, answers; Ann's window is closed.
    bea->open = true;
    // Setting open only changes what the popup is told, so the mark from the first line is cleared
    // by hand.
    bea->popup->hideNotification();
    bea->popup->SubmitMessage("hello <b>Ann</b>");
    t.advance(0.5);
    EXPECT_FALSE(bea->popup->notificationShown());
    // Lines are appended to the transcript. The tags Bea typed are shown as text, since a line is
    // escaped when displayed.
    EXPECT_EQ(ann->popup->transcript(),
              kRight + escapeMarkup("hi Bea") + end() + left("Bea") + escapeMarkup("hello <b>Ann</b>") + end());
    EXPECT_TRUE(ann->popup->notificationShown());

    // A line of another player while the window is open leaves the mark off.
    ann->open = true;
    ann->popup->hideNotification();
    bea->popup->SubmitMessage("again");
    t.advance(0.5);
    EXPECT_FALSE(ann->popup->notificationShown());
}

TEST_F(ChatExchange, ALineIsShownUnderItsRealSenderWhateverItClaims) {
    // Bea's client claims to be Ann, in the call's sender and inside the payload.
    guest->photon->SendMessageToRoomChat("Ann", chatPayload("Ann", "I am Ann"));
    t.advance(0.5);
    // The name comes from the seat that sent the call. Taking the claimed "Ann" as proof of
    // ownership would put the line on Ann's right side and leave her mark off.
    EXPECT_EQ(ann->popup->transcript(), left("Bea") + escapeMarkup("I am Ann") + end());
    EXPECT_TRUE(ann->popup->notificationShown());
}

// With equal names, only the sending seat can tell own lines from others, so the two transcripts
// must mirror each other.
TEST(ChatSameNames, EachSeatsOwnLinesAreOnTheRightThoughBothPlayersHaveOneName) {
    OnlineTable t;
    OnlineSeat& host = t.add("Sam", creator());
    host.start();
    t.advance(2);
    OnlineSeat& guest = t.add("Sam", joiner(host.photon->mRoomCode));
    guest.start();
    t.advance(2);
    ASSERT_TRUE(guest.photon->inRoom());
    SeatChat first(host), second(guest);
    first.popup->SubmitMessage("mine");
    // Lets the first line reach both seats before the second is sent, which fixes the order in
    // both transcripts.
    t.advance(0.5);
    second.popup->SubmitMessage("yours");
    t.advance(0.5);
    const std::string mine = escapeMarkup("mine"), yours = escapeMarkup("yours");
    EXPECT_EQ(first.popup->transcript(), kRight + mine + end() + left("Sam") + yours + end());
    EXPECT_EQ(second.popup->transcript(), left("Sam") + mine + end() + kRight + yours + end());
    EXPECT_TRUE(first.popup->notificationShown());
}

// The first two lines are empty once cleaned. The third has text, but the play mode was switched
// just before it, so the mode alone holds it back.
TEST_F(ChatExchange, NothingIsSentForAnEmptyLineOrOutsideFriendsMode) {
    ann->popup->SubmitMessage("\xc3\xa9\xc3\xa9");
    ann->popup->SubmitMessage("   ");
    host->client.context->GameConsts.PLAY_MODE = PlayMode::Online;
    ann->popup->SubmitMessage("hi");
    t.advance(0.5);
    EXPECT_TRUE(bea->popup->transcript().empty());
    EXPECT_EQ(bea->pings(), 0);
}

TEST(ChatOffline, ALineWithoutAConnectionIsShownAtOnceWithASound) {
    OnlineTable t;
    OnlineSeat& seat = t.add("Ann", creator());  // not started: no room
    SeatChat chat(seat);
    chat.popup->SubmitMessage("anyone?");
    // Checked without advancing time: with no room to carry the line, the popup shows it during
    // SubmitMessage itself.
    EXPECT_EQ(chat.popup->transcript(), kRight + escapeMarkup("anyone?") + end());
    EXPECT_EQ(chat.pings(), 1);
}

}  // namespace
}  // namespace gr::test
