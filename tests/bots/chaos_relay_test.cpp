// The chaos relay carries a client's bytes both ways unchanged, and a cut ends that client's connections
// at both ends while another client's connection goes on; a broken message goes in between two of the
// client's WebSocket frames, never inside one.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "apps/ginrummy-bots/chaos_relay.h"

namespace gr::bots {
namespace {

// A blocking socket whose reads give up after two seconds, so a broken relay fails the test, not hangs it.
int withTimeout(int fd) {
    timeval tv{2, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    return fd;
}

struct Listener {
    Listener() {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in at = loopback(0);
        socklen_t len = sizeof at;
        EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
        EXPECT_EQ(listen(fd, 8), 0);
        getsockname(fd, reinterpret_cast<sockaddr*>(&at), &len);
        port = ntohs(at.sin_port);
    }
    ~Listener() { close(fd); }
    int accept() const { return withTimeout(::accept(fd, nullptr, nullptr)); }
    int fd = -1;
    std::uint16_t port = 0;
};

int connectTo(std::uint16_t port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in to = loopback(port);
    EXPECT_EQ(connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to), 0);
    return withTimeout(fd);
}

void sendAll(int fd, const std::string& text) {
    ASSERT_EQ(send(fd, text.data(), text.size(), MSG_NOSIGNAL), static_cast<ssize_t>(text.size()));
}

// Reads exactly n bytes, or what came before the end or the time-out.
std::string readSome(int fd, std::size_t n) {
    std::string out;
    char buffer[4096];
    while (out.size() < n) {
        const ssize_t got = recv(fd, buffer, std::min(sizeof buffer, n - out.size()), 0);
        if (got <= 0) break;
        out.append(buffer, static_cast<std::size_t>(got));
    }
    return out;
}

// True when the peer's end is gone: the read ends (0 or a reset) instead of timing out.
bool ended(int fd) {
    char c = 0;
    const ssize_t got = recv(fd, &c, 1, 0);
    return got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

TEST(ChaosRelay, CarriesBytesBothWaysAndACutEndsOnlyThatClientsConnection) {
    Listener server;
    ChaosRelay relay(server.port, 2);
    ASSERT_FALSE(relay.error().has_value());

    const int a = connectTo(relay.port(0));
    const int aServer = server.accept();
    const int b = connectTo(relay.port(1));
    const int bServer = server.accept();

    // A large message arrives whole and in order in both directions.
    std::string big(300000, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
    sendAll(a, big);
    EXPECT_EQ(readSome(aServer, big.size()), big);
    sendAll(aServer, "world");
    EXPECT_EQ(readSome(a, 5), "world");

    relay.cut(0);
    EXPECT_TRUE(ended(a)) << "the client's end of a cut connection ends";
    EXPECT_TRUE(ended(aServer)) << "the server's end of a cut connection ends";
    EXPECT_EQ(relay.cuts(), 1) << "one relayed connection, reset at both ends";

    sendAll(b, "still here");
    EXPECT_EQ(readSome(bServer, 10), "still here");
    // A new connection of the cut client goes through again.
    const int again = connectTo(relay.port(0));
    const int againServer = server.accept();
    sendAll(again, "back");
    EXPECT_EQ(readSome(againServer, 4), "back");
    for (int fd : {a, aServer, b, bServer, again, againServer}) close(fd);
}

// A masked client frame of `payload`, with the header form its length takes (7-bit, 16-bit).
std::string clientFrame(const std::string& payload) {
    std::string f;
    f += '\x82';
    if (payload.size() < 126) {
        f += static_cast<char>(0x80 | payload.size());
    } else {
        f += static_cast<char>(0x80 | 126);
        f += static_cast<char>((payload.size() >> 8) & 0xff);
        f += static_cast<char>(payload.size() & 0xff);
    }
    f += std::string(4, '\0');  // a zero mask leaves the payload as it is
    return f + payload;
}

TEST(ChaosRelay, ABrokenMessageGoesInBetweenTwoFrames) {
    Listener server;
    ChaosRelay relay(server.port, 1);
    ASSERT_FALSE(relay.error().has_value());
    const int client = connectTo(relay.port(0));
    const int atServer = server.accept();
    const std::string upgrade = "GET /rooms HTTP/1.1\r\nUpgrade: websocket\r\n\r\n";
    const std::string first = clientFrame(std::string(300, 'a'));
    const std::string second = clientFrame("second");
    // The first frame arrives in two parts: the request to break comes while the frame is half sent.
    sendAll(client, upgrade + first.substr(0, 100));
    EXPECT_EQ(readSome(atServer, upgrade.size() + 100), upgrade + first.substr(0, 100));
    relay.breakFrame(0);
    sendAll(client, first.substr(100));
    sendAll(client, second);
    const std::string broken = ChaosRelay::brokenFrame();
    // The relay's thread takes the request before or after the rest of the first frame; either way the
    // broken message lands on a boundary.
    const std::string got = readSome(atServer, first.size() - 100 + broken.size() + second.size());
    EXPECT_TRUE(got == first.substr(100) + broken + second || got == first.substr(100) + second + broken)
        << "the broken message goes between whole frames";
    EXPECT_EQ(relay.brokenFrames(), 1);
    // On a boundary already, it goes at once.
    relay.breakFrame(0);
    EXPECT_EQ(readSome(atServer, broken.size()), broken);
    EXPECT_EQ(relay.brokenFrames(), 2);
    sendAll(atServer, "reply");
    EXPECT_EQ(readSome(client, 5), "reply") << "nothing goes towards the client";
    close(client);
    close(atServer);
}

}  // namespace
}  // namespace gr::bots
