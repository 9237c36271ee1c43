// The room rules driven directly, as the server drives them: what the hub's single thread never shows
// (reservations across connections, answers that arrive after the room has changed, strands at work).
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "tests/server/rules_rig.h"

namespace gr::server {
namespace {

using protocol::ErrorCode;
using testing::to;
using testing::twoSeats;
using Rig = testing::RulesRig;

TEST(RoomRules, ASeatReservedByARandomJoinKeepsTheNextSeekerOutUntilTheRoomSettlesIt) {
    Rig rig;
    RoomPeer& a = rig.peer("a");
    rig.run(a, protocol::CreateRoom{"r", twoSeats()});
    RoomPeer& x = rig.peer("x");
    RoomPeer& y = rig.peer("y");
    // Both ask before either join reaches the room (as on two strands).
    PeerStep first = x.receive(protocol::JoinRandomRoom{{}, 2}, 0);
    PeerStep second = y.receive(protocol::JoinRandomRoom{{}, 2}, 0);
    ASSERT_TRUE(first.task.has_value());
    ASSERT_FALSE(second.task.has_value());
    ASSERT_EQ(to<protocol::Failure>(second.replies, y.id()).at(0).code, ErrorCode::NoMatchFound);

    // The reserved join fails (the master closed the room meanwhile): the seat is free again.
    rig.run(a, protocol::SetRoomFlags{protocol::FlagChange::Off, protocol::FlagChange::Keep});
    Outbox out;
    runInline(x, std::move(first), out);
    EXPECT_EQ(to<protocol::Failure>(out, x.id()).at(0).code, ErrorCode::NoMatchFound);
    EXPECT_EQ(x.room(), nullptr) << "a failed join leaves the peer free to try again";
    rig.run(a, protocol::SetRoomFlags{protocol::FlagChange::On, protocol::FlagChange::Keep});
    out = rig.run(y, protocol::JoinRandomRoom{{}, 2});
    EXPECT_EQ(to<protocol::RoomJoined>(out, y.id()).size(), 1u);
}

TEST(RoomRules, ARoomThatEmptiedBeforeAJoinArrivedRefusesIt) {
    Rig rig;
    RoomPeer& a = rig.peer("a");
    rig.run(a, protocol::CreateRoom{"r", twoSeats()});
    RoomPeer& b = rig.peer("b");
    PeerStep join = b.receive(protocol::JoinRoom{"r"}, 0);
    ASSERT_TRUE(join.task.has_value());
    rig.run(a, protocol::LeaveRoom{});
    EXPECT_EQ(rig.directory.roomCount(), 0u);
    Outbox out;
    runInline(b, std::move(join), out);
    EXPECT_EQ(to<protocol::Failure>(out, b.id()).at(0).code, ErrorCode::RoomNotFound);
    // The name is free for a new room, which the old one's leftovers cannot touch.
    out = rig.run(b, protocol::CreateRoom{"r", twoSeats()});
    EXPECT_TRUE(to<protocol::RoomJoined>(out, b.id()).at(0).created);
}

TEST(RoomRules, NoOneEntersARoomBeforeItsCreator) {
    Rig rig;
    RoomPeer& a = rig.peer("a");
    PeerStep create = a.receive(protocol::CreateRoom{"r", twoSeats()}, 0);
    ASSERT_TRUE(create.task.has_value());
    RoomPeer& b = rig.peer("b");
    // The room is registered but its creator's join has not run yet: it is not there to be found.
    Outbox out = rig.run(b, protocol::JoinRoom{"r"});
    EXPECT_EQ(to<protocol::Failure>(out, b.id()).at(0).code, ErrorCode::RoomNotFound);
    out = rig.run(b, protocol::JoinRandomRoom{{}, 0});
    EXPECT_EQ(to<protocol::Failure>(out, b.id()).at(0).code, ErrorCode::NoMatchFound);
    // A join that got through to the room anyway (the creator's task still queued) is turned away too.
    JoinSeat early{"b", "b", {}, protocol::Operation::JoinRoom, false, false};
    out.clear();
    create.task->room->apply(b.id(), early, out);
    EXPECT_EQ(to<protocol::Failure>(out, b.id()).at(0).code, ErrorCode::RoomNotFound);
    out.clear();
    runInline(a, std::move(create), out);
    EXPECT_EQ(to<protocol::RoomJoined>(out, a.id()).at(0).localActor, 1);
}

TEST(RoomRules, AnExpiredPeerLeavesOnceAndIsToldWhy) {
    Rig rig;
    RoomPeer& a = rig.peer("a");
    RoomPeer& b = rig.peer("b");
    rig.run(a, protocol::CreateRoom{"r", twoSeats()});
    rig.run(b, protocol::JoinRoom{"r"});
    rig.run(b, protocol::SetSurvivalTime{5}, 1.0);
    EXPECT_TRUE(b.tick(5.9).replies.empty());
    PeerStep step = b.tick(6.1);
    EXPECT_TRUE(step.closeConnection);
    ASSERT_EQ(to<protocol::Disconnected>(step.replies, b.id()).size(), 1u);
    EXPECT_EQ(to<protocol::Disconnected>(step.replies, b.id())[0].cause, protocol::DisconnectCause::TimedOut);
    Outbox out;
    runInline(b, std::move(step), out);
    const auto left = to<protocol::SeatLeft>(out, a.id());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].cause, protocol::LeaveCause::TimedOut);
    EXPECT_FALSE(b.tick(7).task.has_value());
    EXPECT_FALSE(b.close(7).task.has_value()) << "the seat is gone already";
}

TEST(RoomRules, RoomsOnTheirOwnStrandsNeverOverfill) {
    // Eight connection threads join two-seat rooms at random, creating one when none is free; each room's
    // work runs under its own lock (the stand-in for a strand), carried as the room's host data.
    RoomDirectory directory({}, [] { return std::make_shared<std::mutex>(); });
    std::atomic<int> overfilled{0};
    std::atomic<int> joins{0};
    auto worker = [&](int t) {
        for (int i = 0; i < 200; ++i) {
            RoomPeer peer(static_cast<ConnectionId>(t * 1000 + i + 1), directory, 0);
            Outbox out;
            peer.receive(protocol::Hello{protocol::kProtocolRevision, "v1", "u", "n"}, 0);
            PeerStep step = peer.receive(protocol::JoinRandomRoom{{}, 2}, 0);
            if (!step.task) step = peer.receive(protocol::CreateRoom{"t" + std::to_string(t) + "-" + std::to_string(i), twoSeats()}, 0);
            if (!step.task) continue;
            auto room = step.task->room;
            auto lock = std::static_pointer_cast<std::mutex>(room->host());
            std::lock_guard guard(*lock);
            const RoomOutcome outcome = room->apply(peer.id(), step.task->request, out);
            if (outcome.kind == RoomOutcome::Kind::Joined) ++joins;
            if (room->seatCount() > 2) ++overfilled;
            // Half the seats leave again at once, so rooms keep emptying and refilling.
            if (outcome.kind == RoomOutcome::Kind::Joined && i % 2 == 0)
                room->apply(peer.id(), LeaveSeat{protocol::LeaveCause::Left}, out);
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) threads.emplace_back(worker, t);
    for (auto& th : threads) th.join();
    EXPECT_EQ(overfilled.load(), 0);
    EXPECT_GT(joins.load(), 0);
    for (const auto& listing : directory.list("v1")) EXPECT_LE(listing.seatCount, 2);
}

}  // namespace
}  // namespace gr::server
