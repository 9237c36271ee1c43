// The Redis link against a real redis-server: replies of every type, values that cannot change a command,
// clear errors, and a link that comes back by itself after Redis went away.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "server/cluster/redis_link.h"
#include "tests/cluster/redis_server.h"

namespace gr::server::cluster {
namespace {

using namespace std::chrono_literals;
using testing::RedisServer;

// Every test gets a fresh server, so keys such as "n" start absent and a test may stop Redis
// without disturbing another. Members go in reverse order: link_ closes before server_ is stopped.
class RedisLinkTest : public ::testing::Test {
protected:
    // A skip or a failed ASSERT here keeps gtest from running the test body, which is why the
    // bodies use link_ and server_ without a null check.
    void SetUp() override {
        if (!testing::redisServerInstalled()) GTEST_SKIP() << "redis-server is not installed (scripts/deps.sh)";
        server_ = std::make_unique<RedisServer>();
        ASSERT_TRUE(server_->ready()) << server_->why();
        // Built after the server because the server may try several ports; port() is settled only
        // once its constructor has returned.
        link_ = std::make_unique<RedisLink>(RedisLink::Options{RedisAddress{"127.0.0.1", server_->port()}, 500ms,
                                                               500ms, 0ms});
    }
    std::unique_ptr<RedisServer> server_;
    std::unique_ptr<RedisLink> link_;
};

TEST(RedisAddressTest, ParsesHostAndPortAndRefusesTheRest) {
    // The refused rows cover a missing colon, an empty host, an empty port, port 0, 65536 (one
    // above the largest TCP port) and digits followed by a letter.
    struct Case {
        std::string text;
        bool valid;
        std::string host;
        int port;
    } cases[] = {
        {"127.0.0.1:6379", true, "127.0.0.1", 6379}, {"localhost:1", true, "localhost", 1},
        {"127.0.0.1", false, "", 0},                  {":6379", false, "", 0},
        {"127.0.0.1:", false, "", 0},                 {"127.0.0.1:0", false, "", 0},
        {"127.0.0.1:65536", false, "", 0},            {"127.0.0.1:63x", false, "", 0},
    };
    for (const auto& c : cases) {
        const auto parsed = parseRedisAddress(c.text);
        // Has to be an ASSERT: going on with an empty optional would dereference nothing below.
        ASSERT_EQ(parsed.has_value(), c.valid) << c.text;
        if (!c.valid) continue;
        EXPECT_EQ(parsed->host, c.host);
        EXPECT_EQ(parsed->port, c.port);
    }
}

TEST_F(RedisLinkTest, RepliesOfEveryType) {
    EXPECT_TRUE(link_->run({"SET", "k", "v"}).reply->isOk());
    EXPECT_EQ(link_->run({"GET", "k"}).reply->text, "v");
    EXPECT_TRUE(link_->run({"GET", "missing"}).reply->isNil());
    // Redis counts an absent key as 0, so the first INCR answers 1, as an integer and not as text.
    EXPECT_EQ(link_->run({"INCR", "n"}).reply->integer, 1);
    link_->run({"RPUSH", "l", "a", "b"});
    // The range 0 to -1 means first to last element, and RPUSH appends, so "b" is at index 1.
    const auto list = link_->run({"LRANGE", "l", "0", "-1"});
    ASSERT_EQ(list.reply->type, RedisReply::Type::Array);
    ASSERT_EQ(list.reply->elements.size(), 2u);
    EXPECT_EQ(list.reply->elements[1].text, "b");
}

TEST_F(RedisLinkTest, ValuesAreDataNeverCommands) {
    // Spaces, line breaks and protocol bytes in a value stay one value.
    static constexpr char kHostile[] = "x\r\nFLUSHALL\r\n* 1\r\n$8\r\nSHUTDOWN \"quoted\" \0 end";
    // The length is passed because the text holds a NUL byte; a constructor that stops at NUL
    // would lose " end". The minus 1 drops only the terminator the compiler adds.
    const std::string withNul(kHostile, sizeof kHostile - 1);
    ASSERT_TRUE(link_->run({"SET", "canary", "alive"}).ok());
    // The key carries a line break and a DEL too. Were it sent as plain text lines, the canary
    // would be deleted.
    ASSERT_TRUE(link_->run({"SET", "name with spaces\r\nDEL canary", withNul}).ok());
    EXPECT_EQ(link_->run({"GET", "name with spaces\r\nDEL canary"}).reply->text, withNul);
    EXPECT_EQ(link_->run({"GET", "canary"}).reply->text, "alive");
}

TEST_F(RedisLinkTest, ErrorsAreClear) {
    link_->run({"SET", "s", "text"});
    // "text" is not a number, so Redis itself answers with an error: the connection works, yet
    // ok() is false.
    const auto wrongType = link_->run({"INCR", "s"});
    EXPECT_FALSE(wrongType.ok());
    EXPECT_NE(wrongType.error.find("ERR"), std::string::npos) << wrongType.error;
    EXPECT_FALSE(link_->run({}).ok());
    // The link survives a Redis error.
    EXPECT_TRUE(link_->run({"PING"}).ok());

    // Port 1 is expected to have no listener, so this link fails at connecting, and its message
    // has to name the address it tried.
    RedisLink nowhere({RedisAddress{"127.0.0.1", 1}, 200ms, 200ms, 0ms});
    const auto down = nowhere.run({"PING"});
    EXPECT_FALSE(down.ok());
    EXPECT_NE(down.error.find("127.0.0.1:1"), std::string::npos) << down.error;
    std::string why;
    EXPECT_FALSE(nowhere.connect(&why));
    EXPECT_FALSE(why.empty());
}

TEST_F(RedisLinkTest, PipelineGivesRepliesInOrder) {
    // Traced on one key: SET stores 1, INCR makes it 2, HSET is refused because the key holds a
    // string, and GET still reads 2.
    const auto results = link_->pipeline({{"SET", "a", "1"}, {"INCR", "a"}, {"HSET", "a", "f", "v"}, {"GET", "a"}});
    ASSERT_EQ(results.size(), 4u);
    EXPECT_TRUE(results[0].reply->isOk());
    EXPECT_EQ(results[1].reply->integer, 2);
    EXPECT_FALSE(results[2].ok());  // wrong type: its own error, the others unharmed
    EXPECT_EQ(results[3].reply->text, "2");
}

TEST_F(RedisLinkTest, ReconnectsAfterRedisComesBack) {
    ASSERT_TRUE(link_->run({"SET", "before", "1"}).ok());
    server_->stop();
    // The outage shows as a failed result, and the link then also reports itself unconnected.
    EXPECT_FALSE(link_->run({"PING"}).ok());
    EXPECT_FALSE(link_->connected());
    // start() keeps the port chosen at construction, so the address held by link_ is still right.
    ASSERT_TRUE(server_->start()) << server_->why();
    // Nothing persisted, and the same link works again without being told.
    const auto after = link_->run({"GET", "before"});
    ASSERT_TRUE(after.ok()) << after.error;
    EXPECT_TRUE(after.reply->isNil());
}

TEST_F(RedisLinkTest, IdleConnectionClosedByRedisIsRetriedOnce) {
    // Gives link_ an open connection; without one the kill below would have nothing of it to
    // close.
    ASSERT_TRUE(link_->run({"CLIENT", "SETNAME", "victim"}).ok());
    RedisLink other({RedisAddress{"127.0.0.1", server_->port()}, 500ms, 500ms, 0ms});
    // SKIPME yes spares the connection that sends the command, and TYPE normal takes in ordinary
    // clients, link_ among them.
    ASSERT_TRUE(other.run({"CLIENT", "KILL", "SKIPME", "yes", "TYPE", "normal"}).ok());
    // The first command after the kill meets a closed connection; the link reconnects and runs it.
    const auto result = link_->run({"SET", "x", "1"});
    EXPECT_TRUE(result.ok()) << result.error;
    // Read through the second link, so the value must have reached the server.
    EXPECT_EQ(other.run({"GET", "x"}).reply->text, "1");
}

TEST_F(RedisLinkTest, SubscriberReceivesWithATimeout) {
    RedisLink subscriber({RedisAddress{"127.0.0.1", server_->port()}, 500ms, 500ms, 0ms});
    ASSERT_TRUE(subscriber.send({"SUBSCRIBE", "news"}));
    // The confirmation arrives as a message of its own. Reading it first proves the subscription
    // is active; Redis does not keep published messages for later subscribers.
    const auto confirmed = subscriber.receive(2s);
    ASSERT_TRUE(confirmed.ok()) << confirmed.error;
    EXPECT_EQ(confirmed.reply->elements.at(0).text, "subscribe");
    // A quiet channel gives neither a reply nor an error text, which is how a caller tells a
    // timeout from a broken link.
    const auto nothing = subscriber.receive(50ms);
    EXPECT_FALSE(nothing.reply.has_value());
    EXPECT_TRUE(nothing.error.empty());
    link_->run({"PUBLISH", "news", "hello"});
    const auto message = subscriber.receive(2s);
    ASSERT_TRUE(message.ok()) << message.error;
    // A published message is an array of kind, channel and payload, so the payload is at index 2.
    ASSERT_EQ(message.reply->elements.size(), 3u);
    EXPECT_EQ(message.reply->elements[2].text, "hello");
}

}  // namespace
}  // namespace gr::server::cluster
