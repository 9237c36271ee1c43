// The chat and push rules beside other nodes, driven directly: what a node tells the others, and what it
// does with what they tell it.
#include <gtest/gtest.h>

#include "server/chat/chat_rules.h"
#include "server/push/push_rules.h"

namespace gr::server {
namespace {

// Picks out what one connection was sent of one message type, in sending order. get_if gives null
// for any other type in the variant, so those messages are skipped. The result holds copies and
// stays valid after out is cleared; it is empty if nothing matched.
template <typename M>
std::vector<M> sentTo(const Outbox& out, ConnectionId id) {
    std::vector<M> list;
    for (const auto& o : out)
        if (o.to == id)
            if (const auto* m = std::get_if<M>(&o.message)) list.push_back(*m);
    return list;
}

struct ChatNode : ::testing::Test {
    // Both hooks write into the fixture itself, so a test can compare what went to other nodes
    // with what went to local connections in out.
    ChatNode() {
        chat.connectNodes([this](const ChatPresence& p) { told.push_back(p); },
                          [this](const ChatPrivate& p) { privates.push_back(p); });
    }
    ChatRules chat;
    Outbox out;
    std::vector<ChatPresence> told;
    std::vector<ChatPrivate> privates;
};

// ann's second sign-in and her first close change nothing for other nodes, so the list must hold
// exactly her arrival, her status and her departure.
TEST_F(ChatNode, TellsTheOtherNodesItsUsersComingStatusAndGoingAndStampsPrivates) {
    chat.receive(1, protocol::ChatAuthenticate{"1", "ann", {}}, 0, out);
    chat.receive(2, protocol::ChatAuthenticate{"1", "ann", {}}, 0, out);  // a second connection: no news
    chat.receive(1, protocol::ChatSetStatus{2, true, "playing"}, 0, out);
    chat.receive(1, protocol::ChatSendPrivate{"bob", "hi"}, 0, out);
    chat.close(1, out);  // ann still has connection 2
    chat.close(2, out);
    // An assertion rather than an expectation: the indexes below would run past the end of a
    // shorter list.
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

// Three sources can speak for star: nodes b and c, and a connection here. The local one comes
// first, then the node that spoke last; when a source goes, the next one's status is shown, and 0
// when none is left.
TEST_F(ChatNode, FollowersHereSeeAUserOfAnotherNodeAndALocalConnectionWins) {
    chat.receive(1, protocol::ChatAuthenticate{"1", "fan", {}}, 0, out);
    chat.fromOtherNode("b", ChatPresence{"star", true, 3, false, {}}, out);
    chat.receive(1, protocol::ChatFollow{{"star"}}, 0, out);
    ASSERT_EQ(sentTo<protocol::ChatStatusUpdate>(out, 1).size(), 1u);
    EXPECT_EQ(sentTo<protocol::ChatStatusUpdate>(out, 1)[0].status, 3);

    out.clear();
    // A notice follows a change of the shown status, not each telling: c repeats the 3 that b
    // already gave.
    chat.fromOtherNode("c", ChatPresence{"star", true, 3, false, {}}, out);  // the same as shown: no notice
    EXPECT_TRUE(sentTo<protocol::ChatStatusUpdate>(out, 1).empty());
    chat.receive(2, protocol::ChatAuthenticate{"1", "star", {}}, 0, out);
    chat.receive(2, protocol::ChatSetStatus{1, false, {}}, 0, out);
    // Kept behind the local status of 1. Since b spoke after c, its 4 is what shows once
    // connection 2 closes.
    chat.fromOtherNode("b", ChatPresence{"star", true, 4, false, {}}, out);
    EXPECT_EQ(chat.status("star"), 1) << "the connection here says more than another node";

    // The count of three notices below starts here: 4 on the close, 3 when b is forgotten, 0 when
    // the rest are.
    out.clear();
    chat.close(2, out);  // gone here, still on b and c: the latest told stands
    EXPECT_EQ(chat.status("star"), 4);
    chat.forgetNode("b", out);
    EXPECT_EQ(chat.status("star"), 3);
    chat.forgetOtherNodes(out);
    EXPECT_EQ(chat.status("star"), 0);
    const auto notices = sentTo<protocol::ChatStatusUpdate>(out, 1);
    ASSERT_EQ(notices.size(), 3u);
    EXPECT_EQ(notices.back().status, 0);
}

// Each bad message differs from an acceptable one in a single way: text one byte too long, a user
// id of 200 characters, an empty node name, or an empty sender. They are dropped without an
// answer.
TEST_F(ChatNode, WhatAnotherNodeTellsIsHeldToTheLimitsOfAClient) {
    chat.receive(1, protocol::ChatAuthenticate{"1", "bob", {}}, 0, out);
    chat.receive(1, protocol::ChatFollow{{"x"}}, 0, out);
    out.clear();
    const std::string tooLong(ChatLimits{}.maxMessageBytes + 1, 'm');
    chat.fromOtherNode("b", ChatPresence{"x", true, 2, true, tooLong}, out);
    chat.fromOtherNode("b", ChatPresence{std::string(200, 'u'), true, 2, false, {}}, out);
    chat.fromOtherNode("", ChatPresence{"x", true, 2, false, {}}, out);
    chat.fromOtherNode(ChatPrivate{"", "bob", "m", "x"}, out);
    chat.fromOtherNode(ChatPrivate{"ann", "bob", tooLong, "x"}, out);
    EXPECT_TRUE(out.empty());
    // The sender and the recipient decide the channel, so the one carried in the message has no
    // effect.
    chat.fromOtherNode(ChatPrivate{"ann", "bob", "hello", "forged:channel"}, out);
    const auto got = sentTo<protocol::ChatPrivateMessage>(out, 1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].channel, "ann:bob") << "the pair's channel is made here";
}

// A post is accepted if its ids are held here or can be passed on. The same kind of post therefore
// succeeds or fails with the hook's answer.
TEST(PushNode, PushIdsHeldByNoDeviceHereGoToTheOtherNodesWhileTheyCanBeReached) {
    int next = 0;
    PushRules push([&] { return "id-" + std::to_string(++next); });
    bool reachable = true;
    std::vector<PushRelay> relayed;
    push.connectNodes([&](const PushRelay& r) {
        relayed.push_back(r);
        return reachable;
    });
    Outbox out;
    push.receive(1, protocol::PushRegister{"device-key-one-0000"}, 0, out);
    // Of the four ids named, one is local and one is a repeat, which leaves far-1 and far-2 for a
    // single relay.
    push.receive(1, protocol::PushPost{1, {{"en", "join"}}, {{"roomCode", "1234"}}, {"id-1", "far-1", "far-2", "far-1"}}, 0,
                 out);
    ASSERT_EQ(relayed.size(), 1u);
    EXPECT_EQ(relayed[0].pushIds, (std::vector<std::string>{"far-1", "far-2"}));
    EXPECT_EQ(relayed[0].contents.at("en"), "join");
    EXPECT_TRUE(sentTo<protocol::PushPostResult>(out, 1).at(0).accepted);

    out.clear();
    reachable = false;
    // The hook still runs, but its false means far-3 reached nobody.
    push.receive(1, protocol::PushPost{2, {{"en", "join"}}, {}, {"far-3"}}, 1, out);
    const auto result = sentTo<protocol::PushPostResult>(out, 1).at(0);
    EXPECT_FALSE(result.accepted);
    EXPECT_EQ(result.error, "no such push id");
}

// One relay meets three cases: id-1 has an open connection and is notified, id-2 is registered but
// closed and has one notification waiting, and the last id is ignored.
TEST(PushNode, ANotificationFromAnotherNodeReachesTheDeviceHereOrWaitsForIt) {
    int next = 0;
    PushRules push([&] { return "id-" + std::to_string(++next); });
    Outbox out;
    push.receive(1, protocol::PushRegister{"device-key-one-0000"}, 0, out);
    push.receive(2, protocol::PushRegister{"device-key-two-0000"}, 0, out);
    push.close(2);
    out.clear();
    push.fromOtherNode(PushRelay{{"id-1", "id-2", "unknown"}, {{"en", "join"}}, {}}, 5, out);
    EXPECT_EQ(sentTo<protocol::PushNotification>(out, 1).size(), 1u);
    EXPECT_EQ(push.waiting("id-2"), 1u);
    // Beyond a client's limits it is dropped.
    PushRelay many{{}, {{"en", "x"}}, {}};
    // id-1 is connected, so these would produce a notification if the relay were taken. Repeats
    // count towards the limit.
    for (int i = 0; i < 101; ++i) many.pushIds.push_back("id-1");
    out.clear();
    push.fromOtherNode(many, 6, out);
    push.fromOtherNode(PushRelay{{"id-1"}, {}, {}}, 6, out);
    push.fromOtherNode(PushRelay{{"id-1"}, {{"en", std::string(5000, 'x')}}, {}}, 6, out);
    EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace gr::server
