// The chat connection after sign-in: friends' presence and friend requests with their answers, between
// players over the in-process chat service and backend.
#include <algorithm>

#include "platform/scene/text_markup.h"
#include "platform/service_client/chat_client.h"
#include "protocol/codec.h"
#include "tests/session_social/social_fixture.h"

namespace gr::testing {
namespace {

// Names reach the notification panel as text inside its markup.
std::string shown(const std::string& name) { return escapeMarkup(name); }

// Matches a whole entry, for lists that may hold other notifications too. Tests that allow nothing
// else compare the full list instead.
bool contains(const std::vector<std::string>& list, const std::string& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// The keyword comes back in upper case while the text keeps its case. In "A|B|Rejected" the first
// bar stays in the text, giving "A|B" and "REJECTED". Without a bar, or with nothing around it,
// both parts are empty.
TEST(PrivateMessageParts, SplitsAtTheLastBarAndIgnoresCase) {
    struct Case {
        std::string message, text, keyword;
    } cases[] = {
        {"Ann|FRIENDREQUEST", "Ann", "FRIENDREQUEST"},
        {"Bea accepted|accepted", "Bea accepted", "ACCEPTED"},
        {"A|B|Rejected", "A|B", "REJECTED"},
        {"no bar here", "", ""},
        {"|", "", ""},
    };
    for (const auto& c : cases) {
        const auto parts = splitPrivateMessage(c.message);
        EXPECT_EQ(parts.text, c.text) << c.message;
        EXPECT_EQ(parts.keyword, c.keyword) << c.message;
    }
}

TEST_F(SocialTest, ChatStartsOnceSignedInAndFollowsFriendsPresence) {
    auto& ann = add("Ann");
    ASSERT_NE(ann.chat->chatClient(), nullptr);
    EXPECT_EQ(ann.chat->chatClient()->state(), ChatClientState::Connected);
    // Ann is the only player added so far, so the single subscriber is her own connection.
    EXPECT_EQ(hub.chat().subscribers(ann.chat->friendsChannel()), 1u);

    auto& bea = add("Bea");
    befriend(ann, bea);
    ASSERT_EQ(ann.chat->playfabFriends().size(), 1u);
    EXPECT_TRUE(ann.chat->isFriendOnline(bea.id()));
    EXPECT_TRUE(contains(ann.notifications, shown("Bea") + " " + ann.text(LKeys::ISONLINE)));

    // Bea's chat connection goes away: Ann hears she went offline.
    ann.notifications.clear();
    bea.chat.reset();
    advance(0.5);
    EXPECT_FALSE(ann.chat->isFriendOnline(bea.id()));
    // The list was cleared just before Bea left, so comparing all of it also shows that she is
    // reported offline only once.
    EXPECT_EQ(ann.notifications, std::vector<std::string>{shown("Bea") + " " + ann.text(LKeys::WENTOFFILINE)});
}

TEST_F(SocialTest, ALostChatConnectionIsMadeAgainAndFriendsComeBackOnline) {
    auto& ann = add("Ann");
    auto& bea = add("Bea");
    befriend(ann, bea);
    ASSERT_TRUE(ann.chat->isFriendOnline(bea.id()));
    // The last link is the newest one, the connection in use. Cutting it drops the connection
    // without a call to the chat object.
    ann.chatLinks.back()->cut();
    advance(0.5);
    EXPECT_EQ(ann.chat->chatClient(), nullptr);
    EXPECT_FALSE(ann.chat->isFriendOnline(bea.id()));
    // The wait has to outlast the reconnect delay. The extra second leaves time to connect,
    // authenticate and receive Bea's status again.
    advance(PhotonChatSettings::kReconnectDelay + 1);
    ASSERT_NE(ann.chat->chatClient(), nullptr);
    EXPECT_EQ(ann.chat->chatClient()->state(), ChatClientState::Connected);
    EXPECT_TRUE(ann.chat->isFriendOnline(bea.id()));
}

// A chat server with a backend that refuses every session ticket, as it does a stale one: it answers the
// authentication with Failure and Disconnected (NotAuthenticated) and closes. It notes each ticket offered.
class RefusingChatTransport final : public ServiceTransport {
public:
    // The list belongs to the test and is only borrowed here. Every transport made for one client
    // appends to the same list, so it counts attempts across reconnects and must outlive them all.
    RefusingChatTransport(Scheduler& scheduler, std::vector<std::string>& offered)
        : scheduler_(scheduler), offered_(offered) {}
    void open(TransportSink& sink) override {
        sink_ = &sink;
        // The opening is reported through the scheduler even with no delay, so the client has
        // returned from open before it hears back. Passing life_ ties the call to this transport.
        scheduler_.invokeDelayed(life_, 0, [this] { sink_->transportOpened(); });
    }
    void send(std::string frame) override {
        auto decoded = protocol::decodeClientMessage(frame);
        // Frames that do not decode, and messages other than the authentication, get no answer.
        if (!decoded) return;
        const auto* auth = std::get_if<protocol::ChatAuthenticate>(&decoded.value());
        if (auth == nullptr) return;
        // The ticket is noted on arrival, before the delayed refusal, so an attempt counts even if
        // the client drops the transport first.
        offered_.push_back(auth->sessionTicket);
        scheduler_.invokeDelayed(life_, 0.05, [this] {
            // The client may destroy this transport while handling a frame. The watch is a local
            // taken beforehand, so it can still be asked afterwards, when reading a member would
            // touch freed memory.
            const LifetimeWatch alive = life_.watch();
            using protocol::ServerMessage;
            sink_->transportFrame(protocol::encode(ServerMessage{protocol::Failure{
                protocol::Operation::ChatAuthenticate, protocol::ErrorCode::NotAuthenticated, "session expired"}}));
            // alive is tested first, so closed_ is read only while the transport exists. A client
            // that closed after the Failure gets nothing more.
            if (!alive.alive() || closed_) return;
            sink_->transportFrame(protocol::encode(ServerMessage{
                protocol::Disconnected{protocol::DisconnectCause::NotAuthenticated, "session expired"}}));
            if (alive.alive() && !closed_) sink_->transportClosed(TransportEnd::ClosedByPeer);
        });
    }
    // Closing only sets the flag that stops the rest of a refusal. It does not report
    // transportClosed back to the sink.
    void close() override { closed_ = true; }

private:
    Scheduler& scheduler_;
    std::vector<std::string>& offered_;
    // Set by open and not owned. The scheduled calls use it, so open must come first.
    TransportSink* sink_ = nullptr;
    bool closed_ = false;
    Lifetime life_;
};

// A refusal is handled differently from a cut link: the client is dropped, but no reconnect
// follows the usual delay. Only a new sign-in starts another attempt.
TEST_F(SocialTest, ARefusedSessionIsNotOfferedAgainUntilTheNextSignIn) {
    auto& ann = add("Ann");
    std::vector<std::string> offered;
    // Replaces the chat that add made. The inner factory makes a new transport for each
    // connection, and all of them share the offered list.
    ann.chat = std::make_unique<PhotonChat>(ann.ctx(), ann.player.manager(), [&offered](Scheduler& s) {
        return std::make_unique<ChatClient>(
            s, [&s, &offered] { return std::make_unique<RefusingChatTransport>(s, offered); });
    });
    // Ann signed in before this chat object existed, so it is started by hand.
    ann.chat->InitPhotonChat();
    advance(1);
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0], ann.ctx().PlayerProfile.sessionTicket());
    EXPECT_EQ(ann.chat->chatClient(), nullptr);
    // An ordinary reconnect comes after one delay, so ten of them would show a retry.
    advance(10 * PhotonChatSettings::kReconnectDelay);
    EXPECT_EQ(offered.size(), 1u) << "the refused ticket was offered again";

    // A fresh sign-in brings a new ticket, which is tried at once.
    ann.player.manager().Login(LoginType::Guest);
    advance(1);
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_NE(offered[1], offered[0]);
}

// The name looks like an opening tag. The expected text has it escaped, so a name put into the
// panel's markup as it stands would fail here.
TEST_F(SocialTest, APresenceNameIsShownAsTextNotMarkup) {
    auto& ann = add("Ann");
    auto& bea = add("<b>Bea");
    befriend(ann, bea);
    EXPECT_TRUE(contains(ann.notifications, shown("<b>Bea") + " " + ann.text(LKeys::ISONLINE)));
}

TEST_F(SocialTest, AStatusOfSomeoneNotAFriendChangesNothing) {
    auto& ann = add("Ann");
    auto& bea = add("Bea");
    // Goes straight to the chat client, past the friend list. Bea is followed by the connection
    // yet is not in playfabFriends, so her status must not raise a notification.
    ann.chat->chatClient()->addFriends({bea.id()});
    advance(0.5);
    EXPECT_TRUE(ann.chat->playfabFriends().empty());
    EXPECT_TRUE(ann.notifications.empty());
}

// Follows a request both ways: Ann asks, Bea's side raises it with Ann's id and name, and Bea's
// acceptance puts each in the other's list and notifies Ann.
TEST_F(SocialTest, AnAcceptedRequestMakesBothFriends) {
    auto& ann = add("Ann");
    auto& bea = add("Bea");
    ann.chat->AddFriend(bea.id(), "Bea");
    advance(0.5);
    EXPECT_TRUE(contains(ann.notifications, ann.text(LKeys::SENTFRIENDREQUESTTO) + " " + shown("Bea")));
    // Ann's own copy of the request is not a request to her.
    EXPECT_TRUE(ann.friendRequests.empty());
    ASSERT_EQ(bea.friendRequests.size(), 1u);
    // The request text is compared byte for byte, uneven spacing included, so a change to its
    // format shows up here.
    EXPECT_EQ(bea.friendRequests[0], "{ sender : \"" + ann.id() + "\",senderName :\"Ann\"}");

    bea.chat->AcceptFriendRequest(ann.id());
    advance(0.5);
    EXPECT_EQ(friendIds(bea), std::vector<std::string>{ann.id()});
    EXPECT_EQ(friendIds(ann), std::vector<std::string>{bea.id()});
    // The whole sentence is escaped, not just the name, because all of it arrived as text from
    // another player.
    EXPECT_TRUE(contains(ann.notifications, shown("Bea " + ann.text(LKeys::ACCEPTEDREQUEST))));
}

// The rejection travels back like an acceptance, but both friend lists stay empty and only the
// notification differs.
TEST_F(SocialTest, ARejectedRequestOnlyTellsTheAsker) {
    auto& ann = add("Ann");
    auto& bea = add("Bea");
    ann.chat->AddFriend(bea.id(), "Bea");
    advance(0.5);
    bea.chat->RejectFriendRequest(ann.id());
    advance(0.5);
    EXPECT_TRUE(friendIds(ann).empty());
    EXPECT_TRUE(friendIds(bea).empty());
    EXPECT_TRUE(contains(ann.notifications, shown("Bea " + ann.text(LKeys::REJECTEDREQUEST))));
}

TEST_F(SocialTest, AnAnswerInLowerCaseStillCounts) {
    auto& ann = add("Ann");
    auto& bea = add("Bea");
    ann.chat->AddFriend(bea.id(), "Bea");
    advance(0.5);
    // Written by hand to control the keyword's case and the text. Ann's request above is still
    // needed, since an answer to no request is dropped.
    bea.chat->SendPrivateMessage(ann.id(), "Bea said yes|accepted");
    advance(0.5);
    EXPECT_EQ(friendIds(ann), std::vector<std::string>{bea.id()});
    EXPECT_TRUE(contains(ann.notifications, shown("Bea said yes")));
}

// An answer counts only against a request that was made. Otherwise any player could enter Ann's
// friend list with one message.
TEST_F(SocialTest, AnAnswerToNoRequestIsIgnored) {
    auto& ann = add("Ann");
    auto& bea = add("Bea");
    bea.chat->SendPrivateMessage(ann.id(), "Bea|ACCEPTED");
    advance(0.5);
    EXPECT_TRUE(friendIds(ann).empty());
    EXPECT_TRUE(ann.notifications.empty());
    // Nor can Ann accept a request nobody made.
    ann.chat->AcceptFriendRequest(bea.id());
    advance(0.5);
    EXPECT_TRUE(friendIds(ann).empty());
}

// The text before the bar is free for the sender to choose, so the name shown is the account's:
// "Carl the admin" is dropped and "Bea" appears. The lower-case keyword still makes it a request.
TEST_F(SocialTest, ARequestShowsTheSendersAccountNameNotTheOneItClaims) {
    auto& ann = add("Ann");
    auto& bea = add("Bea");
    bea.chat->SendPrivateMessage(ann.id(), "Carl the admin|friendrequest");
    advance(0.5);
    ASSERT_EQ(ann.friendRequests.size(), 1u);
    EXPECT_EQ(ann.friendRequests[0], "{ sender : \"" + bea.id() + "\",senderName :\"Bea\"}");
}

TEST_F(SocialTest, MessagesFromOneselfAndWithoutKeywordAreIgnored) {
    auto& ann = add("Ann");
    // Well formed apart from its sender: a request from Ann to herself must not come up as one to
    // answer.
    ann.chat->SendPrivateMessage(ann.id(), "Ann|FRIENDREQUEST");
    ann.chat->SendPrivateMessage(ann.id(), "just words");
    advance(0.5);
    EXPECT_TRUE(ann.friendRequests.empty());
    EXPECT_TRUE(ann.notifications.empty());
}

}  // namespace
}  // namespace gr::testing
