// Chaos on the virtual clock: a pool of clients over one in-process hub, each playing online tables one
// after another as the bot clients do, while some of them drop their line, go to the background for 20 s
// or 90 s, freeze without a word, let their turns time out, leave mid-deal or quit in a new match's
// countdown. Many minutes of game time run in a few seconds, so a table that waits for good (nothing
// happening for the hang bound while its own client is not frozen) is caught here and named.
#include <deque>
#include <random>
#include <sstream>

#include "tests/session/online_fixture.h"

namespace gr::test {
namespace {

enum class Chaos { None, DropLine, Background20, Background90, StopAcking, TimeOut, LeaveMidDeal, QuitInCountdown };

const char* chaosName(Chaos c) {
    switch (c) {
        case Chaos::None: return "none";
        case Chaos::DropLine: return "drop-line";
        case Chaos::Background20: return "background-20s";
        case Chaos::Background90: return "background-90s";
        case Chaos::StopAcking: return "stop-acking";
        case Chaos::TimeOut: return "time-out";
        case Chaos::LeaveMidDeal: return "leave-mid-deal";
        case Chaos::QuitInCountdown: return "quit-in-countdown";
    }
    return "?";
}

// Every wait of the game is shorter: the turn, the fallback wait, the acknowledgement watchdog, the
// server's survival time.
constexpr double kHangBound = 150;
constexpr double kFrame = 1.0 / 60;

struct SoakSettings {
    int clients = 16;
    double seconds = 900;
    std::uint64_t seed = 1;
    double chaosShare = 0.5;
    int matchPoints = 25;
    // One chaos for every table when set.
    std::optional<Chaos> only;
};

struct SoakReport {
    int tables = 0, finished = 0, fallbacks = 0, chaosDone = 0;
    std::vector<std::string> hangs;
};

// One client of the pool: one table at a time, its own clock, which stands still while the client is
// frozen (the application asleep or hung).
class SoakClient {
public:
    SoakClient(inproc::InprocHub& hub, int index, std::uint64_t seed, const SoakSettings& settings)
        : hub_(hub), index_(index), random_(seed), settings_(settings) {}

    ~SoakClient() { leave(); }

    void frame(double now, SoakReport& report) {
        now_ = now;
        if (!seat_) {
            if (now >= wakeAt_) startTable(report);
            return;
        }
        if (frozenUntil_ > now) return;
        if (frozen_) thaw();
        seat_->clock.step(1);
        if (replayAt_ != 0 && now >= replayAt_) {
            replayAt_ = 0;
            if (!seat_->player) seat_->player = std::make_unique<ScriptedPlayer>(*seat_->table);
        }
        while (callsSeen_ < seat_->calls.size()) {
            const AcceptedCall& c = seat_->calls[callsSeen_++];
            lastProgress_ = now;
            heard_.push_back(std::to_string(static_cast<int>(now)) + " s " + c.call.method + " from " +
                             std::to_string(c.sender));
            if (heard_.size() > 12) heard_.pop_front();
        }
        watch(report);
    }

private:
    void startTable(SoakReport& report) {
        SeatOptions options = online(2);
        options.play = false;
        seat_ = std::make_unique<OnlineSeat>(hub_, "Soak" + std::to_string(index_), random_(), options);
        seat_->client->GameConsts.MATCH_POINT = settings_.matchPoints;
        ScriptedPlayerOptions play;
        play.thinkTime = 0.4;
        seat_->player = std::make_unique<ScriptedPlayer>(*seat_->table, play);
        // Its clock starts at the pool's time, so the client's own times read like the pool's.
        moves_ = seat_->table->onTableMove().subscribe([this](const TableMove&) { lastProgress_ = now_; });
        chaos_ = Chaos::None;
        if (settings_.only) {
            chaos_ = *settings_.only;
        } else if (std::uniform_real_distribution<double>(0, 1)(random_) < settings_.chaosShare) {
            chaos_ = static_cast<Chaos>(std::uniform_int_distribution<int>(1, 7)(random_));
        }
        chaosAt_ = now_ + std::uniform_real_distribution<double>(3.0, 40.0)(random_);
        chaosDone_ = false;
        tableStart_ = lastProgress_ = now_;
        callsSeen_ = 0;
        heard_.clear();
        answered_ = 0;
        leaveAt_ = 0;
        withComputer_ = false;
        ++report.tables;
        seat_->start();
    }

    void watch(SoakReport& report) {
        GameScene& scene = *seat_->table;
        if (seat_->photon->isPlayingWithAi()) withComputer_ = true;
        // A player taps OK on every dialog a second after it opens.
        while (answered_ < seat_->dialogs.dialogs.size()) {
            auto callback = seat_->dialogs.dialogs[answered_++].callback;
            if (callback)
                seat_->client->scheduler.invokeDelayed(life_, 1.0, [callback] { callback(true, false); });
        }
        if (!chaosDone_ && chaos_ != Chaos::None && chaos_ != Chaos::QuitInCountdown) runChaos(report);
        if (scene.mIsGameOver && !finished_) {
            finished_ = true;
            if (chaos_ == Chaos::QuitInCountdown && !chaosDone_) {
                chaosDone_ = true;
                ++report.chaosDone;
                scene.RetryGame();
                leaveAt_ = now_ + std::uniform_real_distribution<double>(1.0, 4.0)(random_);
                return;
            }
            if (leaveAt_ == 0) leaveAt_ = now_ + 1.0;
        }
        if ((seat_->hud.quits > 0 || seat_->hud.reloads > 0) && leaveAt_ == 0) leaveAt_ = now_ + 0.5;
        if (leaveAt_ != 0 && now_ >= leaveAt_) return endTable(report);
        if (now_ - lastProgress_ > kHangBound) {
            std::ostringstream line;
            line << "client " << index_ << ": nothing happened for " << static_cast<int>(now_ - lastProgress_)
                 << " s (chaos " << chaosName(chaos_) << (chaosDone_ ? " done" : " not done") << ", started at "
                 << static_cast<int>(tableStart_) << " s, link state " << static_cast<int>(seat_->rooms->state())
                 << ", seats " << seat_->rooms->seats().size() << ", session "
                 << (seat_->photon->isConnected() ? "connected" : "not connected") << ", master "
                 << seat_->photon->isMasterClient() << ", computer " << seat_->photon->isPlayingWithAi()
                 << ", phase " << static_cast<int>(scene.phase()) << ", round " << scene.mRound << ", turn at "
                 << scene.currentPosition() << ", game over " << scene.mIsGameOver << ", dialogs "
                 << seat_->dialogs.dialogs.size() << ", last call "
                 << (seat_->calls.empty() ? std::string("none") : seat_->calls.back().call.method) << ", at "
                 << static_cast<int>(now_) << " s, actor " << seat_->actor() << "); last calls heard:";
            for (const std::string& h : heard_) line << "\n    " << h;
            report.hangs.push_back(line.str());
            endTable(report);
        }
    }

    void runChaos(SoakReport& report) {
        GameScene& scene = *seat_->table;
        if (chaos_ == Chaos::LeaveMidDeal) {
            if (!scene.mDealing || now_ < tableStart_ + 3.0) return;
        } else if (now_ < chaosAt_) {
            return;
        }
        chaosDone_ = true;
        ++report.chaosDone;
        switch (chaos_) {
            case Chaos::DropLine: seat_->rooms.link->cut(); break;
            case Chaos::Background20:
            case Chaos::Background90:
                seat_->pause(true);
                freeze(chaos_ == Chaos::Background20 ? 20.0 : 90.0, true);
                break;
            case Chaos::StopAcking:
                seat_->rooms.link->setSilent(true);
                freeze(45.0, false);
                break;
            case Chaos::TimeOut:
                seat_->player.reset();
                replayAt_ = now_ + 40.0;
                break;
            case Chaos::LeaveMidDeal:
                seat_->leave();
                leaveAt_ = now_ + 0.2;
                break;
            default: break;
        }
    }

    void freeze(double seconds, bool paused) {
        frozen_ = true;
        frozenPaused_ = paused;
        frozenFor_ = seconds;
        frozenUntil_ = now_ + seconds;
    }

    void thaw() {
        frozen_ = false;
        lastProgress_ = now_;
        // The frames stood still; the wall clock did not.
        seat_->clock.setWallTime(seat_->clock.wallNow() +
                                 std::chrono::duration_cast<WallTime::duration>(std::chrono::duration<double>(frozenFor_)));
        if (frozenPaused_) {
            seat_->pause(false);
        } else {
            seat_->rooms.link->setSilent(false);
        }
    }

    void endTable(SoakReport& report) {
        if (finished_) ++report.finished;
        if (withComputer_) ++report.fallbacks;
        leave();
        wakeAt_ = now_ + std::uniform_real_distribution<double>(0.5, 2.0)(random_);
    }

    void leave() {
        if (!seat_) return;
        seat_->client->scheduler.cancelAll(life_);
        moves_ = {};
        OnlineSeat& s = *seat_;
        s.player.reset();
        s.panel.reset();
        s.table->setSession(nullptr);
        s.photon.reset();
        s.rooms->disconnect();
        s.table.reset();
        seat_.reset();
        finished_ = frozen_ = false;
        frozenUntil_ = replayAt_ = 0;
    }

    inproc::InprocHub& hub_;
    int index_;
    std::mt19937_64 random_;
    SoakSettings settings_;
    std::unique_ptr<OnlineSeat> seat_;
    Lifetime life_;
    Subscription moves_;
    Chaos chaos_ = Chaos::None;
    bool chaosDone_ = false, finished_ = false, frozen_ = false, frozenPaused_ = false, withComputer_ = false;
    double now_ = 0, wakeAt_ = 0, chaosAt_ = 0, tableStart_ = 0, lastProgress_ = 0, leaveAt_ = 0;
    double frozenUntil_ = 0, frozenFor_ = 0, replayAt_ = 0;
    std::size_t callsSeen_ = 0, answered_ = 0;
    std::deque<std::string> heard_;
};

SoakReport runSoak(const SoakSettings& settings) {
    Scheduler hubScheduler;
    VirtualClock hubClock(hubScheduler);
    inproc::InprocHub hub(hubScheduler);
    SoakReport report;
    {
        std::mt19937_64 seeds(settings.seed);
        std::vector<std::unique_ptr<SoakClient>> clients;
        for (int i = 0; i < settings.clients; ++i)
            clients.push_back(std::make_unique<SoakClient>(hub, i, seeds(), settings));
        const auto frames = static_cast<long>(settings.seconds / kFrame);
        for (long f = 0; f < frames; ++f) {
            hubClock.step(1);
            const double now = static_cast<double>(f) * kFrame;
            for (auto& c : clients) c->frame(now, report);
        }
    }
    return report;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

// One seat's application goes to the background at a moment of the hand, for a trip the server survives
// (20 s) or one past its survival time (90 s, the seat is dropped). The table goes on either way: to the
// next hand with both seats, or with the computer in the seat that was dropped.
enum class Moment { DealAcknowledged, TurnAcknowledged, Knock, CountdownStart, CountdownEnd, NextHandAnswered };

struct TripCase {
    const char* name;
    Moment at;
    bool master;     // the master goes, else the other seat
    double seconds;  // away
};

class BackgroundTrip : public ::testing::TestWithParam<TripCase> {};

TEST_P(BackgroundTrip, TheTableGoesOnToTheNextHand) {
    const TripCase& c = GetParam();
    OnlineTable t;
    t.add("Robin", online(2));
    t.add("Sam", online(2));
    ASSERT_TRUE(t.startAndDeal());
    const int m = t[0].photon->isMasterClient() ? 0 : 1;
    OnlineSeat& away = t[c.master ? m : 1 - m];
    OnlineSeat& stays = t[c.master ? 1 - m : m];
    auto knocked = [&] {
        for (int i = 0; i < stays.table->numSeats(); ++i)
            if (stays.table->seat(i)->mIsKnocked) return true;
        return false;
    };
    // The moment: a knock (the round's end is on its way), the countdown's first or last second.
    ASSERT_TRUE(t.advanceUntil(
        [&] {
            if (c.at == Moment::Knock) return knocked();
            if (c.at == Moment::DealAcknowledged) {
                // Both deals are done on the master, which gives the first turn half a second later.
                const auto& calls = t[m].calls;
                const std::size_t n = calls.size();
                return n >= 2 && calls[n - 1].call.method == "dealACK" && calls[n - 2].call.method == "dealACK";
            }
            if (c.at == Moment::NextHandAnswered)  // the master heard the answer and deals a second later
                return !t[m].calls.empty() && t[m].calls.back().call.method == "onOpponentActive";
            if (c.at == Moment::TurnAcknowledged) {
                // Both seats have acknowledged a turn's end on the master, which gives the next turn soon.
                const auto& calls = t[m].calls;
                const std::size_t n = calls.size();
                return t[m].count("setNextPlayerTurn") >= 3 && n >= 2 && calls[n - 1].call.method == "onAckTurnOver" &&
                       calls[n - 2].call.method == "onAckTurnOver" && calls[n - 1].sender != calls[n - 2].sender;
            }
            const std::size_t shown = stays.countdown.size();
            return shown > 0 && stays.countdown.back() == (c.at == Moment::CountdownStart ? 14 : 1);
        },
        1500));
    // (The first deal is behind: a deal moment is the second hand's.)
    if (c.at != Moment::DealAcknowledged) {
        ASSERT_EQ(stays.table->mRound, 1) << "the first hand did not end the match";
    }
    away.pause(true);
    t.advanceFrozen(away, c.seconds);
    away.pause(false);

    const bool dropped = c.seconds > 60;
    const int turnsBefore = stays.count("setNextPlayerTurn");
    ASSERT_TRUE(t.advanceUntil(
        [&] {
            if (c.at == Moment::TurnAcknowledged || c.at == Moment::DealAcknowledged)
                return stays.count("setNextPlayerTurn") >= turnsBefore + 4;
            return stays.table->mRound == 2 && stays.table->phase() == TablePhase::Turns;
        },
        kHangBound))
        << "the seat that stayed: round " << stays.table->mRound << " phase " << static_cast<int>(stays.table->phase())
        << " seats " << stays.rooms->seats().size() << " computer " << stays.photon->isPlayingWithAi();
    const int turns = stays.count("setNextPlayerTurn");
    EXPECT_TRUE(t.advanceUntil([&] { return stays.count("setNextPlayerTurn") >= turns + 4; }, kHangBound))
        << "play goes on in the next hand";
    if (dropped) {
        EXPECT_TRUE(stays.photon->isPlayingWithAi()) << "the computer took the dropped seat";
        EXPECT_EQ(stays.rooms->seats().size(), 1u);
        EXPECT_FALSE(away.rooms->inRoom());
    } else {
        EXPECT_FALSE(stays.photon->isPlayingWithAi()) << "both players play on";
        EXPECT_EQ(away.table->mRound, stays.table->mRound);
        EXPECT_EQ(away.handOf(away.actor()), stays.handOf(away.actor())) << "both screens dealt the same hand";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Trips, BackgroundTrip,
    ::testing::Values(TripCase{"master20sBeforeTheFirstTurn", Moment::DealAcknowledged, true, 20},
                      TripCase{"master90sBeforeTheFirstTurn", Moment::DealAcknowledged, true, 90},
                      TripCase{"master20sBetweenTurns", Moment::TurnAcknowledged, true, 20},
                      TripCase{"other20sBetweenTurns", Moment::TurnAcknowledged, false, 20},
                      TripCase{"master90sBetweenTurns", Moment::TurnAcknowledged, true, 90},
                      TripCase{"master20sDuringTheCountdown", Moment::CountdownStart, true, 20},
                      TripCase{"master20sAtAKnock", Moment::Knock, true, 20},
                      TripCase{"master20sAtTheCountdownsEnd", Moment::CountdownEnd, true, 20},
                      TripCase{"other20sDuringTheCountdown", Moment::CountdownStart, false, 20},
                      TripCase{"other20sAtTheCountdownsEnd", Moment::CountdownEnd, false, 20},
                      TripCase{"other90sDuringTheCountdown", Moment::CountdownStart, false, 90},
                      TripCase{"other90sAtTheCountdownsEnd", Moment::CountdownEnd, false, 90},
                      TripCase{"master90sAtTheCountdownsEnd", Moment::CountdownEnd, true, 90},
                      TripCase{"other90sAtAKnock", Moment::Knock, false, 90},
                      TripCase{"master90sAtAKnock", Moment::Knock, true, 90},
                      TripCase{"master20sBeforeDealingTheNextHand", Moment::NextHandAnswered, true, 20},
                      TripCase{"master90sBeforeDealingTheNextHand", Moment::NextHandAnswered, true, 90}),
    caseName<TripCase>);

// Sixteen clients, 25 minutes of game time each run, in a few seconds; the seeds are ones whose runs hung
// before the fixes this test guards (a late countdown, departures between hands, a master role handed on
// mid-turn, a hand never shown).
class ChaosSoak : public ::testing::TestWithParam<std::uint64_t> {};

TEST_P(ChaosSoak, NoTableWaitsPastTheHangBound) {
    SoakSettings settings;
    settings.seed = GetParam();
    settings.seconds = 1500;
    const SoakReport r = runSoak(settings);
    EXPECT_TRUE(r.hangs.empty()) << r.hangs.size() << " of " << r.tables << " tables hung:\n" << joined(r.hangs);
    EXPECT_GT(r.tables, 150) << "the clients kept starting tables";
    EXPECT_GT(r.finished, r.tables / 2) << "most matches reach their end";
    EXPECT_GT(r.fallbacks, 0) << "some tables fell back to the computer";
    EXPECT_GT(r.chaosDone, r.tables / 4);
}

INSTANTIATE_TEST_SUITE_P(Seeds, ChaosSoak, ::testing::Values(1u, 5u, 8u, 18u));

}  // namespace
}  // namespace gr::test
