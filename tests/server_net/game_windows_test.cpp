// How two game windows on one machine find each other: the first starts the server in its process on the
// default port, the second finds it there and uses it, and their players meet in one room.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "apps/ginrummy/game/online_services.h"
#include "client_pump.h"
#include "sign_in.h"

namespace gr {
namespace {

using server::net::testing::ClientPump;

TEST(GameWindows, TheSecondWindowUsesTheFirstWindowsServerAndTheirPlayersMeet) {
    OnlineServer::Choice first = OnlineServer::choose(std::nullopt, 0);
    ASSERT_TRUE(first.server) << first.error;
    EXPECT_TRUE(first.server->startedHere());
    const std::uint16_t port = first.server->services().address.port;

    // The second window's own data folder gets no database: its records live on the first one's server.
    std::string folder = (std::filesystem::temp_directory_path() / "gr-second-window-XXXXXX").string();
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    const std::filesystem::path secondsFile = std::filesystem::path(folder) / "backend.db";
    OnlineServer::Choice second = OnlineServer::choose(std::nullopt, port, secondsFile.string());
    EXPECT_FALSE(std::filesystem::exists(secondsFile));
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(second.server) << second.error;
    EXPECT_FALSE(second.server->startedHere());
    EXPECT_EQ(second.server->services().address, first.server->services().address);

    Scheduler sa, sb;
    ClientPump pump;
    pump.add(sa);
    pump.add(sb);
    auto a = first.server->services().makeRoomService(sa);
    auto b = second.server->services().makeRoomService(sb);
    Lifetime life;
    int aFailed = 0;
    a->onJoinedLobby.subscribe(life, [&] { a->joinRandomRoom({{"RT", std::string("knock")}}, 2); });
    a->onJoinRandomFailed.subscribe(life, [&](const RoomError&) {
        ++aFailed;
        RoomOptions options;
        options.maxSeats = 2;
        options.properties["RT"] = std::string("knock");
        options.lobbyProperties = {"RT"};
        a->createRoom("QZRoom0.0166", options);
    });
    // The window's server has a backend: each player is who its session ticket says.
    const auto alice = server::net::testing::signIn(port, "window-a");
    const auto bob = server::net::testing::signIn(port, "window-b");
    a->connect(RoomConnectSettings{"v4.1", "window-a", "A", true, alice.ticket});
    ASSERT_TRUE(pump.until([&] { return a->inRoom(); }));
    b->onJoinedLobby.subscribe(life, [&] { b->joinRandomRoom({{"RT", std::string("knock")}}, 2); });
    b->connect(RoomConnectSettings{"v4.1", "window-b", "B", true, bob.ticket});
    ASSERT_TRUE(pump.until([&] { return b->inRoom() && a->seats().size() == 2; }));
    EXPECT_EQ(aFailed, 1);
    EXPECT_EQ(b->currentRoom()->name, "QZRoom0.0166");
    ASSERT_EQ(b->seats().size(), 2u);
    EXPECT_EQ(b->seats()[0].userId, alice.playerId);
    EXPECT_EQ(b->seats()[1].userId, bob.playerId);
}

TEST(GameWindows, APortHeldByAnotherProgramIsReportedNotUsed) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(fd, 4), 0);
    socklen_t length = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length);
    const std::uint16_t port = ntohs(addr.sin_port);

    OnlineServer::Choice choice = OnlineServer::choose(std::nullopt, port);
    EXPECT_FALSE(choice.server);
    EXPECT_NE(choice.error.find("--server"), std::string::npos) << choice.error;
    ::close(fd);

    OnlineServer::Choice given = OnlineServer::choose(ws::ServerAddress{"127.0.0.1", port});
    ASSERT_TRUE(given.server);
    EXPECT_FALSE(given.server->startedHere());
}

}  // namespace
}  // namespace gr
