// Finding rooms: random join by properties and seat count, join and create by name, versions apart,
// the lobby listing.
#include "tests/platform_inproc/hub_fixture.h"

namespace gr::inproc::testing {
namespace {

// The tables below fill this in by position, so the order of the fields matters: swapping open and
// visible, for instance, would still compile and quietly change the cases.
struct RoomSetup {
    std::string name;
    int maxSeats = 2;
    const char* rt = "knock";  // nullptr: no "RT" property
    bool open = true;
    bool visible = true;
    // With maxSeats 2 and others 1 the room is full: the creator takes one seat and the extra
    // player the other.
    int others = 0;            // seats taken besides the creator
    std::string version = "v1";
};

struct RandomCase {
    const char* label;
    std::vector<RoomSetup> rooms;
    // Must not be null, unlike rt above, because the test builds a std::string from it without
    // checking.
    const char* wantRt;
    // Compared with the room's maxSeats, not with the seats still free; 0 accepts a room of any
    // size.
    int wantSeats;
    const char* expectRoom;  // nullptr: NoMatchFound
};

// Builds the rooms of a case: each creator (and its extra seats) on its own client.
void build(World& w, const std::vector<RoomSetup>& rooms) {
    // Creators and extra players draw from the same counter, so every client gets its own user id.
    // A first room with one extra seat uses c0 and o1, and the next room starts at c2.
    int n = 0;
    for (const auto& setup : rooms) {
        protocol::Properties props;
        if (setup.rt) props["RT"] = std::string(setup.rt);
        Player& creator = w.player("c" + std::to_string(n++), setup.version);
        w.create(creator, setup.name, seats(setup.maxSeats, props));
        // The extra seats are filled before the room is closed, since a closed room turns away
        // joins by name too.
        for (int i = 0; i < setup.others; ++i) w.join(w.player("o" + std::to_string(n++), setup.version), setup.name);
        if (!setup.open) creator.room->setRoomOpen(false);
        if (!setup.visible) creator.room->setRoomVisible(false);
        // Settling after each room makes the order of the table the order of age, and makes sure
        // the flags have reached the hub before anyone searches.
        w.settle();
    }
}

TEST(RandomJoin, FindsTheOldestOpenVisibleRoomWithAFreeSeatThatMatches) {
    const std::vector<RandomCase> cases = {
        {"by property", {{"A", 2, "knock"}, {"B", 2, "noKnock"}}, "noKnock", 2, "B"},
        {"by seat count", {{"A", 3, "knock"}, {"B", 2, "knock"}}, "knock", 2, "B"},
        {"any seat count", {{"A", 3, "knock"}}, "knock", 0, "A"},
        {"oldest first", {{"A", 2, "knock"}, {"B", 2, "knock"}}, "knock", 2, "A"},
        {"closed skipped", {{"A", 2, "knock", false}, {"B", 2, "knock"}}, "knock", 2, "B"},
        {"hidden skipped", {{"A", 2, "knock", true, false}, {"B", 2, "knock"}}, "knock", 2, "B"},
        {"full skipped", {{"A", 2, "knock", true, true, 1}, {"B", 2, "knock"}}, "knock", 2, "B"},
        {"a free seat left", {{"A", 3, "knock", true, true, 1}}, "knock", 3, "A"},
        {"no property match", {{"A", 2, "knock"}}, "noKnock", 2, nullptr},
        {"room without the property", {{"A", 2, nullptr}}, "knock", 2, nullptr},
        {"no seat count match", {{"A", 3, "knock"}}, "knock", 2, nullptr},
        {"other version", {{"A", 2, "knock", true, true, 0, "v2"}}, "knock", 2, nullptr},
        {"only closed, hidden or full", {{"A", 2, "knock", false}, {"B", 2, "knock", true, false},
                                         {"C", 2, "knock", true, true, 1}}, "knock", 2, nullptr},
        {"no rooms", {}, "knock", 2, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A new world for each case, so that no room from an earlier case can be found.
        World w;
        build(w, c.rooms);
        Player& seeker = w.player("seeker");
        // True means only that the client sent the request. Whether a room was found shows after
        // settling, in the state or in failures.
        ASSERT_TRUE(seeker.room->joinRandomRoom({{"RT", std::string(c.wantRt)}}, c.wantSeats));
        w.settle();
        if (c.expectRoom) {
            ASSERT_TRUE(seeker.room->inRoom());
            EXPECT_EQ(seeker.room->currentRoom()->name, c.expectRoom);
            EXPECT_TRUE(seeker.failures.empty());
        } else {
            EXPECT_FALSE(seeker.room->inRoom());
            EXPECT_EQ(seeker.failures, std::vector<RoomErrorCode>{RoomErrorCode::NoMatchFound});
            EXPECT_TRUE(seeker.room->inLobby()) << "a failed join goes back to the lobby";
        }
    }
}

TEST(RandomJoin, TwoSeekersForTheLastSeatDoNotOverfillTheRoom) {
    World w;
    build(w, {{"A", 2, "knock"}});
    Player& x = w.player("x");
    Player& y = w.player("y");
    // Both ask in the same frame; the reservation of the first keeps the second out.
    ASSERT_TRUE(x.room->joinRandomRoom({{"RT", std::string("knock")}}, 2));
    // Nothing is settled between the two requests, so x has not finished joining when y asks. The
    // creator and x make two of two seats, and y must be refused although x is still on its way
    // in.
    ASSERT_TRUE(y.room->joinRandomRoom({{"RT", std::string("knock")}}, 2));
    w.settle();
    EXPECT_TRUE(x.room->inRoom());
    EXPECT_FALSE(y.room->inRoom());
    EXPECT_EQ(y.failures, std::vector<RoomErrorCode>{RoomErrorCode::NoMatchFound});
    EXPECT_EQ(x.room->seats().size(), 2u);
}

TEST(JoinByName, FailsWhenAbsentFullOrClosedAndIgnoresVisibility) {
    struct Case {
        const char* label;
        RoomSetup room;
        const char* joinName;
        std::string version;
        // No value means the join must succeed.
        std::optional<RoomErrorCode> error;
    };
    const std::vector<Case> cases = {
        {"present", {"1234"}, "1234", "v1", std::nullopt},
        {"hidden rooms are joined by name", {"1234", 2, "knock", true, false}, "1234", "v1", std::nullopt},
        {"missing", {"1234"}, "9999", "v1", RoomErrorCode::RoomNotFound},
        {"full", {"1234", 2, "knock", true, true, 1}, "1234", "v1", RoomErrorCode::RoomFull},
        {"closed", {"1234", 2, "knock", false}, "1234", "v1", RoomErrorCode::RoomClosed},
        {"other version", {"1234"}, "1234", "v2", RoomErrorCode::RoomNotFound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        World w;
        build(w, {c.room});
        Player& joiner = w.player("joiner", c.version);
        ASSERT_TRUE(joiner.room->joinRoom(c.joinName));
        w.settle();
        // A single comparison covers both outcomes: the joiner is in the room exactly when the
        // case names no error.
        EXPECT_EQ(joiner.room->inRoom(), !c.error.has_value());
        if (c.error) {
            EXPECT_EQ(joiner.failures, std::vector<RoomErrorCode>{*c.error});
        }
    }
}

TEST(CreateByName, ATakenNameFailsWithinAVersionOnly) {
    World w;
    Player& a = w.player("a");
    w.create(a, "1234", seats(2));
    Player& b = w.player("b");
    ASSERT_TRUE(b.room->createRoom("1234", seats(2)));
    w.settle();
    EXPECT_FALSE(b.room->inRoom());
    // The name is compared before anything is created, so b stays outside and a's room is
    // untouched.
    EXPECT_EQ(b.failures, std::vector<RoomErrorCode>{RoomErrorCode::NameTaken});

    Player& other = w.player("other", "v2");
    w.create(other, "1234", seats(2));
    // The count covers all versions, so two rooms of the same name show that names are kept apart
    // by version.
    EXPECT_EQ(w.hub.directory().roomCount(), 2u);
}

TEST(CreateByName, TheNameIsFreeAgainOnceTheRoomEmpties) {
    World w;
    Player& a = w.player("a");
    w.create(a, "1234", seats(2));
    ASSERT_TRUE(a.room->leaveRoom());
    w.settle();
    // The last seat to leave takes the room with it. If the room lingered, the creation by b below
    // would fail with NameTaken.
    EXPECT_EQ(w.hub.directory().roomCount(), 0u);
    EXPECT_TRUE(a.room->inLobby()) << "leaving a room goes back to the lobby";
    Player& b = w.player("b");
    w.create(b, "1234", seats(2));
}

TEST(CreateByName, RefusesBadOptions) {
    const std::vector<std::pair<const char*, std::pair<std::string, protocol::RoomOptions>>> cases = {
        {"empty name", {"", seats(2)}},
        {"name too long", {std::string(200, 'x'), seats(2)}},
        {"too many seats", {"r", seats(1000)}},
        {"negative seats", {"r", seats(-1)}},
        {"property too large", {"r", seats(2, {{"big", std::string(10000, 'x')}})}},
    };
    for (const auto& [label, request] : cases) {
        SCOPED_TRACE(label);
        World w;
        Player& a = w.player("a");
        // The client passes the bad options on without complaint, so this is true and the refusal
        // has to come from the server.
        ASSERT_TRUE(a.room->createRoom(request.first, request.second));
        w.settle();
        EXPECT_FALSE(a.room->inRoom());
        EXPECT_EQ(a.failures, std::vector<RoomErrorCode>{RoomErrorCode::InvalidRequest});
        // A refused creation must leave nothing behind, not even an empty room holding the name.
        EXPECT_EQ(w.hub.directory().roomCount(), 0u);
    }
}

TEST(Lobby, ListsOpenVisibleRoomsOfTheVersionWithTheirLobbyPropertiesOnly) {
    World w;
    Player& a = w.player("a");
    protocol::RoomOptions options = seats(2, {{"PRT", text("knock")}, {"Private", text("1")}});
    // Set after seats() has built the options, so it is a property of the room without being one
    // the lobby lists. The two passed to seats() are expected in the listing.
    options.properties["secret"] = text("not listed");
    w.create(a, "5312", options);
    Player& hidden = w.player("h");
    w.create(hidden, "hidden", seats(2));
    // A room is hidden only after it has been created, so the settling below has to come before
    // the looker arrives.
    hidden.room->setRoomVisible(false);
    Player& elsewhere = w.player("e", "v2");
    w.create(elsewhere, "v2room", seats(2));
    w.settle();

    Player& looker = w.player("looker");
    const auto rooms = looker.room->lobbyRooms();
    // Three rooms exist and one is listed: the hidden one and the one of version v2 are left out.
    // The check must stop the test, as rooms[0] is read next.
    ASSERT_EQ(rooms.size(), 1u);
    EXPECT_EQ(rooms[0].name, "5312");
    EXPECT_EQ(rooms[0].seatCount, 1);
    EXPECT_EQ(rooms[0].maxSeats, 2);
    EXPECT_EQ(rooms[0].lobbyProperties,
              (protocol::Properties{{"PRT", text("knock")}, {"Private", text("1")}}));
}

TEST(Lobby, TheListingIsBounded) {
    HubSettings settings;
    settings.rooms.maxListedRooms = 3;
    World w(settings);
    for (int i = 0; i < 5; ++i) w.create(w.player("c" + std::to_string(i)), "room" + std::to_string(i), seats(2));
    Player& looker = w.player("looker");
    const auto rooms = looker.room->lobbyRooms();
    ASSERT_EQ(rooms.size(), 3u);
    // Five rooms against a limit of three. The oldest leads the list, so the cut falls on the
    // later ones.
    EXPECT_EQ(rooms.front().name, "room0");
}

}  // namespace
}  // namespace gr::inproc::testing
