// Chat and push across two room nodes on one Redis, end to end over real sockets: a user's presence and a
// private message reach a user on the other node, a push invitation reaches a device connected to the other
// node, local chat and push go on while Redis is away and the nodes find each other again when it is back,
// and a malformed bus message is dropped with a log line.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/log.h"
#include "protocol/codec.h"
#include "server/cluster/redis_link.h"
#include "server/net/server_app.h"
#include "tests/cluster/redis_server.h"
#include "tests/server_net/raw_ws_client.h"

namespace gr::server::cluster {
namespace {

using namespace std::chrono_literals;
using net::testing::RawWsClient;
using net::testing::Received;
using Clock = std::chrono::steady_clock;

// Keeps the servers' log lines so a test can look for one.
using KeptLog = SharedRecordingLogger;

// One service connection speaking the protocol.
class Client {
public:
    Client(std::uint16_t port, const std::string& path) : ws_(RawWsClient::open(port, path)) {}
    bool open() const { return ws_.has_value(); }
    void send(const protocol::ClientMessage& message) { ws_->sendBinary(protocol::encode(message)); }

    // Reads until a message of type T that `match` takes arrives; nothing after `timeout`.
    template <class T>
    std::optional<T> await(std::function<bool(const T&)> match = {}, std::chrono::milliseconds timeout = 5s) {
        const auto until = Clock::now() + timeout;
        while (Clock::now() < until) {
            Received r = ws_->next(std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()));
            if (r.kind == Received::Kind::Ended || r.kind == Received::Kind::Close) return std::nullopt;
            if (r.kind != Received::Kind::Message) continue;
            auto decoded = protocol::decodeServerMessage(r.payload);
            if (!decoded) continue;
            if (const auto* m = std::get_if<T>(&decoded.value()); m && (!match || match(*m))) return *m;
        }
        return std::nullopt;
    }
    void close() { ws_.reset(); }

private:
    std::optional<RawWsClient> ws_;
};

bool within(std::chrono::milliseconds limit, const std::function<bool()>& done) {
    const auto until = Clock::now() + limit;
    while (Clock::now() < until) {
        if (done()) return true;
        std::this_thread::sleep_for(10ms);
    }
    return done();
}

class TwoNodes : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testing::redisServerInstalled()) GTEST_SKIP() << "redis-server is not installed (scripts/deps.sh)";
        redis_ = std::make_unique<testing::RedisServer>();
        ASSERT_TRUE(redis_->ready()) << redis_->why();
        a_ = startNode("node-a");
        b_ = startNode("node-b");
        ASSERT_TRUE(a_ && b_);
        ASSERT_TRUE(busesUp());
    }

    std::unique_ptr<net::EmbeddedServer> startNode(const std::string& name) {
        auto settings = net::EmbeddedServer::roomsAloneSettings(0);
        cluster::ClusterSettings cluster;
        cluster.redis = RedisAddress{"127.0.0.1", redis_->port()};
        cluster.node = name;
        settings.cluster = cluster;
        auto node = std::make_unique<net::EmbeddedServer>(settings, &log_);
        if (auto error = node->start()) {
            ADD_FAILURE() << *error;
            return nullptr;
        }
        return node;
    }
    bool busesUp() {
        return within(10s, [&] { return a_->app().bus()->up() && b_->app().bus()->up(); });
    }
    static std::unique_ptr<Client> chat(net::EmbeddedServer& node, const std::string& user) {
        auto client = std::make_unique<Client>(node.port(), "/chat");
        EXPECT_TRUE(client->open());
        client->send(protocol::ChatAuthenticate{"1", user, {}, {}});
        EXPECT_TRUE(client->await<protocol::ChatReady>());
        return client;
    }
    static std::unique_ptr<Client> device(net::EmbeddedServer& node, const std::string& key, std::string* pushId) {
        auto client = std::make_unique<Client>(node.port(), "/push");
        EXPECT_TRUE(client->open());
        client->send(protocol::PushRegister{key, {}});
        auto registered = client->await<protocol::PushRegistered>();
        EXPECT_TRUE(registered);
        if (registered) *pushId = registered->pushId;
        return client;
    }
    static auto statusOf(const std::string& user, int status) {
        return std::function<bool(const protocol::ChatStatusUpdate&)>(
            [user, status](const protocol::ChatStatusUpdate& u) { return u.user == user && u.status == status; });
    }
    static auto privateFrom(const std::string& sender, const std::string& text) {
        return std::function<bool(const protocol::ChatPrivateMessage&)>(
            [sender, text](const protocol::ChatPrivateMessage& m) { return m.sender == sender && m.message == text; });
    }

    KeptLog log_;
    std::unique_ptr<testing::RedisServer> redis_;
    std::unique_ptr<net::EmbeddedServer> a_, b_;
};

TEST_F(TwoNodes, PresenceAndPrivateMessagesCrossNodes) {
    auto alice = chat(*a_, "alice");
    auto bob = chat(*b_, "bob");
    alice->send(protocol::ChatSetStatus{2, true, "at a table"});
    // Bob follows after alice set her status: node b already knows it from the bus.
    ASSERT_TRUE(within(5s, [&] {
        bob->send(protocol::ChatFollow{{"alice"}});
        const bool seen = bob->await<protocol::ChatStatusUpdate>(statusOf("alice", 2), 200ms).has_value();
        if (!seen) bob->send(protocol::ChatUnfollow{{"alice"}});
        return seen;
    }));
    alice->send(protocol::ChatSetStatus{3, false, {}});
    EXPECT_TRUE(bob->await<protocol::ChatStatusUpdate>(statusOf("alice", 3)));

    alice->send(protocol::ChatSendPrivate{"bob", "join me"});
    const auto got = bob->await<protocol::ChatPrivateMessage>(privateFrom("alice", "join me"));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->channel, "alice:bob");
    EXPECT_TRUE(alice->await<protocol::ChatPrivateMessage>(privateFrom("alice", "join me")));  // her own copy
    bob->send(protocol::ChatSendPrivate{"alice", "on my way"});
    EXPECT_TRUE(alice->await<protocol::ChatPrivateMessage>(privateFrom("bob", "on my way")));

    alice->close();  // her last connection: offline for her followers everywhere
    EXPECT_TRUE(bob->await<protocol::ChatStatusUpdate>(statusOf("alice", 0)));
}

TEST_F(TwoNodes, APushInvitationReachesADeviceOnTheOtherNode) {
    std::string hostId, guestId;
    auto host = device(*a_, "host-device-key-0001", &hostId);
    auto guest = device(*b_, "guest-device-key-0001", &guestId);
    protocol::PushPost invite{7, {{"en", "Join my table 4821"}}, {{"roomCode", "4821"}}, {guestId}};
    host->send(invite);
    const auto result = host->await<protocol::PushPostResult>();
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->accepted) << result->error;
    const auto notification = guest->await<protocol::PushNotification>();
    ASSERT_TRUE(notification);
    EXPECT_EQ(notification->data.at("roomCode"), "4821");
    EXPECT_FALSE(notification->queued);

    // A device of node b that is away gets it on its next connect there, as on one node.
    guest->close();
    ASSERT_TRUE(within(5s, [&] { return b_->app().net().counters().openConnections == 0; }));
    invite.requestId = 8;
    invite.data["roomCode"] = "4822";
    host->send(invite);
    ASSERT_TRUE(host->await<protocol::PushPostResult>());
    std::string again;
    auto back = device(*b_, "guest-device-key-0001", &again);
    EXPECT_EQ(again, guestId);
    EXPECT_TRUE(back->await<protocol::PushNotification>(
        [](const protocol::PushNotification& n) { return n.data.at("roomCode") == "4822"; }));
}

TEST_F(TwoNodes, LocalChatAndPushGoOnWhileRedisIsAwayAndCrossingResumesAfter) {
    auto alice = chat(*a_, "alice");
    auto carol = chat(*a_, "carol");
    auto bob = chat(*b_, "bob");
    bob->send(protocol::ChatFollow{{"alice"}});
    alice->send(protocol::ChatSetStatus{2, false, {}});
    ASSERT_TRUE(bob->await<protocol::ChatStatusUpdate>(statusOf("alice", 2)));

    redis_->stop();
    ASSERT_TRUE(within(10s, [&] { return !a_->app().bus()->up() && !b_->app().bus()->up(); }));
    // Without the bus bob's node no longer knows where alice is.
    EXPECT_TRUE(bob->await<protocol::ChatStatusUpdate>(statusOf("alice", 0)));
    alice->send(protocol::ChatSendPrivate{"carol", "still here"});
    EXPECT_TRUE(carol->await<protocol::ChatPrivateMessage>(privateFrom("alice", "still here")));
    std::string one, two;
    auto sender = device(*a_, "sender-device-key-01", &one);
    auto receiver = device(*a_, "receiver-device-key-1", &two);
    sender->send(protocol::PushPost{1, {{"en", "local"}}, {}, {two}});
    EXPECT_TRUE(receiver->await<protocol::PushNotification>());
    // A push id held by no node that can be reached now is unknown, as on one node.
    sender->send(protocol::PushPost{2, {{"en", "far"}}, {}, {"ffffffffffffffffffffffffffffffff"}});
    const auto refused = sender->await<protocol::PushPostResult>(
        [](const protocol::PushPostResult& r) { return r.requestId == 2; });
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->accepted);

    ASSERT_TRUE(redis_->start());
    ASSERT_TRUE(busesUp());
    // The nodes tell each other their users again: bob sees alice's status without her doing anything.
    EXPECT_TRUE(bob->await<protocol::ChatStatusUpdate>(statusOf("alice", 2), 10s));
    alice->send(protocol::ChatSendPrivate{"bob", "back again"});
    EXPECT_TRUE(bob->await<protocol::ChatPrivateMessage>(privateFrom("alice", "back again")));
    EXPECT_TRUE(log_.contains("bus: lost Redis"));
}

TEST_F(TwoNodes, TheUsersOfANodeThatFallsSilentGoOfflineElsewhere) {
    auto alice = chat(*b_, "alice");
    auto bob = chat(*a_, "bob");
    alice->send(protocol::ChatSetStatus{2, false, {}});
    ASSERT_TRUE(within(5s, [&] {
        bob->send(protocol::ChatFollow{{"alice"}});
        const bool seen = bob->await<protocol::ChatStatusUpdate>(statusOf("alice", 2), 200ms).has_value();
        if (!seen) bob->send(protocol::ChatUnfollow{{"alice"}});
        return seen;
    }));
    // Node b stops talking on the bus without closing anything, as a killed node does.
    b_->app().bus()->stop();
    EXPECT_TRUE(bob->await<protocol::ChatStatusUpdate>(statusOf("alice", 0), 10s));
    EXPECT_TRUE(log_.contains("bus: node node-b went silent"));
}

TEST_F(TwoNodes, AMalformedBusMessageIsDroppedWithALogLine) {
    auto bob = chat(*b_, "bob");
    RedisLink outsider({RedisAddress{"127.0.0.1", redis_->port()}, 1s, 1s, 0ms});
    for (const char* bad : {"{not json", R"({"v":1,"origin":"x","kind":"private","from":"alice"})",
                            R"({"v":1,"origin":"../x","kind":"hello"})", R"([1,2,3])"})
        ASSERT_TRUE(outsider.run({"PUBLISH", "gr:bus:all", bad}).ok());
    EXPECT_TRUE(within(5s, [&] { return log_.contains("bus: dropped a malformed message"); }));
    // The nodes go on: a private message still crosses.
    auto alice = chat(*a_, "alice");
    alice->send(protocol::ChatSendPrivate{"bob", "after the noise"});
    EXPECT_TRUE(bob->await<protocol::ChatPrivateMessage>(privateFrom("alice", "after the noise")));
}

}  // namespace
}  // namespace gr::server::cluster
