// Chat and push rules driven directly: several connections of one user, identities the rules stamp,
// push ids that cannot be claimed by another device, and the rules beside other nodes.
#include <gtest/gtest.h>

#include "server/chat/chat_rules.h"
#include "server/push/push_rules.h"
#include "tests/server/rules_rig.h"

namespace gr::server {
namespace {

using testing::to;

// Status belongs to the user, not to the connection that set it: connection 2 sets status 2 and
// closes, and PF-B still shows 2 because connection 3 is open. Closing the last one drops the
// status to 0 and sends the follower a single update.
TEST(ChatRules, AUserIsOnlineUntilItsLastConnectionClosesAndGetsPrivatesOnEach) {
    ChatRules chat;
    Outbox out;
    chat.receive(1, protocol::ChatAuthenticate{"1", "follower", {}}, 0, out);
    chat.receive(1, protocol::ChatFollow{{"PF-B"}}, 0, out);
    chat.receive(2, protocol::ChatAuthenticate{"1", "PF-B", {}}, 0, out);
    chat.receive(3, protocol::ChatAuthenticate{"1", "PF-B", {}}, 0, out);
    chat.receive(2, protocol::ChatSetStatus{2, false, {}}, 0, out);
    chat.receive(1, protocol::ChatSendPrivate{"PF-B", "hi"}, 0, out);
    EXPECT_EQ(to<protocol::ChatPrivateMessage>(out, 2).size(), 1u);
    EXPECT_EQ(to<protocol::ChatPrivateMessage>(out, 3).size(), 1u);
    // The sender gets a copy of its own private too, carrying the user id it authenticated with.
    EXPECT_EQ(to<protocol::ChatPrivateMessage>(out, 1).at(0).sender, "follower");
    // Updates from the setup are dropped here, so the checks below count only what each close
    // causes.
    out.clear();
    chat.close(2, out);
    EXPECT_EQ(chat.status("PF-B"), 2);
    EXPECT_TRUE(to<protocol::ChatStatusUpdate>(out, 1).empty());
    chat.close(3, out);
    EXPECT_EQ(chat.status("PF-B"), 0);
    ASSERT_EQ(to<protocol::ChatStatusUpdate>(out, 1).size(), 1u);
    EXPECT_EQ(to<protocol::ChatStatusUpdate>(out, 1)[0].status, 0);
}

// The limits are shrunk so that a few messages reach them. The failures are compared as an ordered
// list, so each refusal must come from the request meant to cause it.
TEST(ChatRules, EveryRequestBeforeAuthenticationIsRefusedAndLimitsHold) {
    ChatLimits limits;
    limits.maxFollowedPerConnection = 2;
    limits.messagesPerSecond = 1;  // burst 2
    ChatRules chat(limits);
    Outbox out;
    chat.receive(1, protocol::ChatPublish{"c", "m"}, 0, out);
    chat.receive(1, protocol::ChatSendPrivate{"x", "m"}, 0, out);
    ASSERT_EQ(to<protocol::Failure>(out, 1).size(), 2u);
    for (const auto& f : to<protocol::Failure>(out, 1)) EXPECT_EQ(f.code, protocol::ErrorCode::NotConnected);
    out.clear();
    chat.receive(1, protocol::ChatAuthenticate{"1", "u", {}}, 0, out);
    chat.receive(1, protocol::ChatFollow{{"a", "b", "c"}}, 0, out);
    // All three are sent at time 0, where the burst of 2 lets two through and refuses the third as
    // RateLimited.
    for (int i = 0; i < 3; ++i) chat.receive(1, protocol::ChatSendPrivate{"a", "m"}, 0, out);
    // Sent at time 5, when the rate allows messages again, so this refusal comes from the 5000
    // bytes and not from the rate.
    chat.receive(1, protocol::ChatSendPrivate{"a", std::string(5000, 'x')}, 5, out);
    std::vector<protocol::ErrorCode> codes;
    for (const auto& f : to<protocol::Failure>(out, 1)) codes.push_back(f.code);
    EXPECT_EQ(codes, (std::vector<protocol::ErrorCode>{protocol::ErrorCode::LimitReached, protocol::ErrorCode::RateLimited,
                                                       protocol::ErrorCode::LimitReached}));
    // Nobody is signed in as "a": the two messages counted are the sender's own copies of the
    // privates that passed. A refused private leaves no copy.
    EXPECT_EQ(to<protocol::ChatPrivateMessage>(out, 1).size(), 2u);
}

// Each refused row breaks one bound and keeps the rest valid, so a failing row points at that
// bound. A refusal answers with one Failure and no ChatReady, and the connection stays
// unauthenticated.
TEST(ChatRules, AuthenticationTakesAUserIdAndBoundedNamedValuesOnce) {
    protocol::TextMap many;
    // The keys run from k0 to k19, all different, so the map really holds 20 entries.
    for (int i = 0; i < 20; ++i) many["k" + std::to_string(i)] = "v";
    const struct Case {
        const char* label;
        protocol::ChatAuthenticate auth;
        bool accepted;
    } cases[] = {
        {"user id and values", {"1", "PF-1", {{"username", "Robin"}, {"Token", "PF-1"}}}, true},
        {"no user id", {"1", "", {}}, false},
        {"user id too long", {"1", std::string(200, 'u'), {}}, false},
        {"too many values", {"1", "PF-1", many}, false},
        {"a value too long", {"1", "PF-1", {{"username", std::string(300, 'n')}}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Every row uses connection 1, so each needs fresh rules: a connection accepted in an
        // earlier row would be refused for signing in twice.
        ChatRules chat;
        Outbox out;
        chat.receive(1, c.auth, 0, out);
        EXPECT_EQ(chat.authenticated(1), c.accepted);
        EXPECT_EQ(to<protocol::ChatReady>(out, 1).size(), c.accepted ? 1u : 0u);
        EXPECT_EQ(to<protocol::Failure>(out, 1).size(), c.accepted ? 0u : 1u);
        if (!c.accepted) continue;
        out.clear();
        chat.receive(1, c.auth, 0, out);
        EXPECT_EQ(to<protocol::Failure>(out, 1).size(), 1u) << "once per connection";
    }
}

TEST(ChatRules, AStatusMessageReachesFollowersWithItsFlag) {
    ChatRules chat;
    Outbox out;
    chat.receive(1, protocol::ChatAuthenticate{"1", "follower", {}}, 0, out);
    chat.receive(2, protocol::ChatAuthenticate{"1", "PF-B", {}}, 0, out);
    chat.receive(1, protocol::ChatFollow{{"PF-B"}}, 0, out);
    // Without this, anything the follow itself sent would shift the indexes of the two updates
    // checked below.
    out.clear();
    chat.receive(2, protocol::ChatSetStatus{2, true, "at a table"}, 0, out);
    // With the flag false the text is not passed on: status 3 still arrives, but "ignored" reaches
    // the follower as an empty message.
    chat.receive(2, protocol::ChatSetStatus{3, false, "ignored"}, 0, out);
    const auto updates = to<protocol::ChatStatusUpdate>(out, 1);
    ASSERT_EQ(updates.size(), 2u);
    EXPECT_EQ(updates[0], (protocol::ChatStatusUpdate{"PF-B", 2, true, "at a table"}));
    EXPECT_EQ(updates[1], (protocol::ChatStatusUpdate{"PF-B", 3, false, ""}));
    EXPECT_TRUE(to<protocol::ChatStatusUpdate>(out, 2).empty()) << "no one follows the follower";
}

TEST(PushRules, APushIdBelongsToTheDeviceKeyThatMadeIt) {
    // The generator repeats itself once: the rules draw again rather than hand out an id twice.
    const std::vector<std::string> ids = {"id-1", "id-1", "id-2", "id-3", "id-4"};
    std::size_t next = 0;
    // The first registration takes id-1; the second draws id-1 again, discards it and takes id-2;
    // the third takes id-3. One id is left over, and at() throws if the rules ever draw more than
    // the list holds.
    PushRules push([&] { return ids.at(next++); });
    Outbox out;
    push.receive(1, protocol::PushRegister{"device-key-one-0000"}, 0, out);
    push.receive(2, protocol::PushRegister{"device-key-two-0000"}, 0, out);
    const auto one = to<protocol::PushRegistered>(out, 1).at(0).pushId;
    const auto two = to<protocol::PushRegistered>(out, 2).at(0).pushId;
    EXPECT_EQ(one, "id-1");
    EXPECT_EQ(two, "id-2");
    // Knowing a push id is not enough to receive its notifications: another key gets another id.
    out.clear();
    // The key contains the known id, yet it is just another key: it counts as a third device and
    // gets an id of its own.
    push.receive(3, protocol::PushRegister{"guessing-the-key-of-" + one}, 0, out);
    EXPECT_NE(to<protocol::PushRegistered>(out, 3).at(0).pushId, one);
    EXPECT_EQ(push.devices(), 3u);

    out.clear();
    // A key has a lower and an upper bound on its length: 5 and 500 characters are both refused,
    // while the 19 of the keys above pass.
    push.receive(4, protocol::PushRegister{"short"}, 0, out);
    push.receive(4, protocol::PushRegister{std::string(500, 'k')}, 0, out);
    EXPECT_EQ(to<protocol::Failure>(out, 4).size(), 2u);
    push.receive(1, protocol::PushRegister{"device-key-one-0000"}, 0, out);
    EXPECT_EQ(to<protocol::Failure>(out, 1).size(), 1u) << "a connection registers once";
}

// A device is its key, not its connection. Connections 2 and 3 register the same key and so share
// id-2, and one post to that id has to reach both.
TEST(PushRules, APostReachesEveryConnectionOfTheDeviceOnceAndAnswersWithItsResult) {
    int n = 0;
    PushRules push([&] { return "id-" + std::to_string(++n); });
    Outbox out;
    push.receive(1, protocol::PushRegister{"device-key-one-0000"}, 0, out);
    push.receive(2, protocol::PushRegister{"device-key-two-0000"}, 0, out);
    push.receive(3, protocol::PushRegister{"device-key-two-0000"}, 0, out);
    out.clear();
    // Naming id-2 twice still gives each connection one notification, and an unknown id beside a
    // held one does not make the post fail.
    push.receive(1, protocol::PushPost{9, {{"en", "hi"}}, {{"data", "x"}}, {"id-2", "id-2", "id-unknown"}}, 0, out);
    EXPECT_EQ(to<protocol::PushNotification>(out, 2).size(), 1u);
    EXPECT_EQ(to<protocol::PushNotification>(out, 3).size(), 1u);
    const auto result = to<protocol::PushPostResult>(out, 1);
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0].requestId, 9u);
    EXPECT_TRUE(result[0].accepted);
}

// ---- Beside other nodes: what a node tells the others, and what it does with what they tell it.

struct ChatNode : ::testing::Test {
    // The hooks are set before a test body runs, so nothing the rules tell other nodes is missed,
    // and both lists keep the order of telling. Messages to connections of this node go to out
    // instead.
    ChatNode() {
        chat.connectNodes([this](const ChatPresence& p) { told.push_back(p); },
                          [this](const ChatPrivate& p) { privates.push_back(p); });
    }
    ChatRules chat;
    Outbox out;
    std::vector<ChatPresence> told;
    std::vector<ChatPrivate> privates;
};

// Other nodes hear about users, not connections. Five events of ann's two connections concern her
// presence, but only three change it: online with status 0, status 2 with its text, and offline.
TEST_F(ChatNode, TellsTheOtherNodesItsUsersComingStatusAndGoingAndStampsPrivates) {
    chat.receive(1, protocol::ChatAuthenticate{"1", "ann", {}}, 0, out);
    chat.receive(2, protocol::ChatAuthenticate{"1", "ann", {}}, 0, out);  // a second connection: no news
    chat.receive(1, protocol::ChatSetStatus{2, true, "playing"}, 0, out);
    // No connection here is signed in as bob, so the private has to be handed to the other nodes
    // to reach him.
    chat.receive(1, protocol::ChatSendPrivate{"bob", "hi"}, 0, out);
    chat.close(1, out);  // ann still has connection 2
    chat.close(2, out);
    ASSERT_EQ(told.size(), 3u);
    EXPECT_TRUE(told[0].online);
    EXPECT_EQ(told[0].status, 0);
    EXPECT_EQ(told[1].status, 2);
    EXPECT_EQ(told[1].message, "playing");
    EXPECT_FALSE(told[2].online);
    ASSERT_EQ(privates.size(), 1u);
    EXPECT_EQ(privates[0].from, "ann");  // the authenticated id, whatever the client could name
    EXPECT_EQ(privates[0].channel, "ann:bob");
}

// The rules keep what each node told about a user and show one status chosen from it. Here star
// goes 3 from b, 1 from the local connection, 4 from b once that closes, 3 from c once b is
// forgotten, and 0 when no source is left.
TEST_F(ChatNode, FollowersHereSeeAUserOfAnotherNodeAndALocalConnectionWins) {
    chat.receive(1, protocol::ChatAuthenticate{"1", "fan", {}}, 0, out);
    // This arrives before anyone follows star. It is kept, so the later follow is answered with
    // status 3 at once.
    chat.fromOtherNode("b", ChatPresence{"star", true, 3, false, {}}, out);
    chat.receive(1, protocol::ChatFollow{{"star"}}, 0, out);
    ASSERT_EQ(to<protocol::ChatStatusUpdate>(out, 1).size(), 1u);
    EXPECT_EQ(to<protocol::ChatStatusUpdate>(out, 1)[0].status, 3);

    out.clear();
    chat.fromOtherNode("c", ChatPresence{"star", true, 3, false, {}}, out);  // the same as shown: no notice
    EXPECT_TRUE(to<protocol::ChatStatusUpdate>(out, 1).empty());
    chat.receive(2, protocol::ChatAuthenticate{"1", "star", {}}, 0, out);
    chat.receive(2, protocol::ChatSetStatus{1, false, {}}, 0, out);
    // The local status hides this one but does not discard it: the 4 shows as soon as connection 2
    // closes.
    chat.fromOtherNode("b", ChatPresence{"star", true, 4, false, {}}, out);
    EXPECT_EQ(chat.status("star"), 1) << "the connection here says more than another node";

    out.clear();
    chat.close(2, out);  // gone here, still on b and c: the latest told stands
    EXPECT_EQ(chat.status("star"), 4);
    chat.forgetNode("b", out);
    EXPECT_EQ(chat.status("star"), 3);
    chat.forgetOtherNodes(out);
    EXPECT_EQ(chat.status("star"), 0);
    // Each of the three steps since the clear changed the shown status, to 4, 3 and 0, and each
    // sent the follower one notice.
    const auto notices = to<protocol::ChatStatusUpdate>(out, 1);
    ASSERT_EQ(notices.size(), 3u);
    EXPECT_EQ(notices.back().status, 0);
}

TEST_F(ChatNode, WhatAnotherNodeTellsIsHeldToTheLimitsOfAClient) {
    chat.receive(1, protocol::ChatAuthenticate{"1", "bob", {}}, 0, out);
    // Following x means that a presence for x, if it were taken, would show up in out; otherwise
    // silence would prove nothing.
    chat.receive(1, protocol::ChatFollow{{"x"}}, 0, out);
    out.clear();
    // One byte over the default limit, which is the one the fixture's rules run with.
    const std::string tooLong(ChatLimits{}.maxMessageBytes + 1, 'm');
    chat.fromOtherNode("b", ChatPresence{"x", true, 2, true, tooLong}, out);
    chat.fromOtherNode("b", ChatPresence{std::string(200, 'u'), true, 2, false, {}}, out);
    chat.fromOtherNode("", ChatPresence{"x", true, 2, false, {}}, out);
    chat.fromOtherNode(ChatPrivate{"", "bob", "m", "x"}, out);
    chat.fromOtherNode(ChatPrivate{"ann", "bob", tooLong, "x"}, out);
    EXPECT_TRUE(out.empty());
    // A valid private closes the test, showing that the path works and the silence above came from
    // the limits. Its channel is replaced, not refused.
    chat.fromOtherNode(ChatPrivate{"ann", "bob", "hello", "forged:channel"}, out);
    const auto got = to<protocol::ChatPrivateMessage>(out, 1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].channel, "ann:bob") << "the pair's channel is made here";
}

TEST(PushNode, PushIdsHeldByNoDeviceHereGoToTheOtherNodesWhileTheyCanBeReached) {
    int next = 0;
    PushRules push([&] { return "id-" + std::to_string(++next); });
    bool reachable = true;
    std::vector<PushRelay> relayed;
    // The returned bool tells the rules whether the other nodes can be reached. It is read through
    // a reference, so changing the variable later is enough to cut them off.
    push.connectNodes([&](const PushRelay& r) {
        relayed.push_back(r);
        return reachable;
    });
    Outbox out;
    push.receive(1, protocol::PushRegister{"device-key-one-0000"}, 0, out);
    // The ids are split by holder: id-1 is held here and stays out of the relay, and the repeated
    // far-1 is sent once. The remaining ids travel together in one relay, in the order they were
    // named.
    push.receive(1, protocol::PushPost{1, {{"en", "join"}}, {{"roomCode", "1234"}}, {"id-1", "far-1", "far-2", "far-1"}}, 0,
                 out);
    ASSERT_EQ(relayed.size(), 1u);
    EXPECT_EQ(relayed[0].pushIds, (std::vector<std::string>{"far-1", "far-2"}));
    EXPECT_EQ(relayed[0].contents.at("en"), "join");
    EXPECT_TRUE(to<protocol::PushPostResult>(out, 1).at(0).accepted);

    out.clear();
    reachable = false;
    // No id here is local and the relay reports failure, so nothing can take the notification and
    // the post is refused with an error.
    push.receive(1, protocol::PushPost{2, {{"en", "join"}}, {}, {"far-3"}}, 1, out);
    const auto result = to<protocol::PushPostResult>(out, 1).at(0);
    EXPECT_FALSE(result.accepted);
    EXPECT_EQ(result.error, "no such push id");
}

TEST(PushNode, ANotificationFromAnotherNodeReachesTheDeviceHereOrWaitsForIt) {
    int next = 0;
    PushRules push([&] { return "id-" + std::to_string(++next); });
    Outbox out;
    push.receive(1, protocol::PushRegister{"device-key-one-0000"}, 0, out);
    push.receive(2, protocol::PushRegister{"device-key-two-0000"}, 0, out);
    // Closing ends the connection but not the registration: id-2 remains a known device, and its
    // notification is kept for it. The id "unknown" belongs to no device here.
    push.close(2);
    out.clear();
    push.fromOtherNode(PushRelay{{"id-1", "id-2", "unknown"}, {{"en", "join"}}, {}}, 5, out);
    EXPECT_EQ(to<protocol::PushNotification>(out, 1).size(), 1u);
    EXPECT_EQ(push.waiting("id-2"), 1u);
    // Beyond a client's limits it is dropped.
    PushRelay many{{}, {{"en", "x"}}, {}};
    // The ids are counted as sent, before repeats are merged: 101 copies of one valid, connected
    // id are still too many.
    for (int i = 0; i < 101; ++i) many.pushIds.push_back("id-1");
    out.clear();
    push.fromOtherNode(many, 6, out);
    // A relay without any text is dropped as well, although its id is held by an open connection.
    push.fromOtherNode(PushRelay{{"id-1"}, {}, {}}, 6, out);
    push.fromOtherNode(PushRelay{{"id-1"}, {{"en", std::string(5000, 'x')}}, {}}, 6, out);
    EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace gr::server
