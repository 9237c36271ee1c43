/*
 * Runs one simulated online player as a state machine that the caller advances with frame(),
 * passing in the time. The player signs in as a guest, plays a table with a scripted player, waits
 * for its coin changes to settle, compares its balance with the backend's and starts again.
 * BotTable holds what lives for one table, while Impl keeps the client's context, backend and
 * state across tables. Some tables get one deliberate disturbance, such as a cut connection or a
 * frozen client. Results go into the counts, problems and table records of the owning BotClient.
 * After stop(), frame() must still be called until done() is true, because a table in play has yet
 * to settle and be checked.
 */
#include "apps/ginrummy-bots/bot_client.h"

#include <algorithm>

#include "app/context.h"
#include "backend/backend_ports.h"
#include "backend/http_backend_client.h"
#include "backend/play_fab_manager.h"
#include "platform/audio.h"
#include "platform/log.h"
#include "platform/network.h"
#include "platform/scene/scene_tree.h"
#include "platform/scheduler.h"
#include "platform/store/map_preference_store.h"
#include "platform/curl/curl_http_client.h"
#include "platform/ws/ws_services.h"
#include "session/photon_manager.h"
#include "table/game_scene.h"
#include "table/headless_ports.h"
#include "table/result_panel.h"
#include "table/scripted_player.h"

namespace gr::bots {

// Gives the name used in the hang report; a value outside the listed kinds falls through to "?".
const char* chaosName(Chaos chaos) {
    switch (chaos) {
        case Chaos::None: return "none";
        case Chaos::DropSocket: return "drop-socket";
        case Chaos::Background20: return "background-20s";
        case Chaos::Background90: return "background-90s";
        case Chaos::StopAcking: return "stop-acking";
        case Chaos::TimeOut: return "time-out";
        case Chaos::LeaveMidDeal: return "leave-mid-deal";
        case Chaos::QuitInCountdown: return "quit-in-countdown";
        case Chaos::BrokenFrame: return "broken-frame";
    }
    return "?";
}

namespace {

// Logs nothing: a thousand clients' lines would only cost memory.
class QuietLogger final : public Logger {
protected:
    void writeLine(std::string_view) override {}
};

// A player who taps the first button of every dialog a second after it opens.
class TappingDialogs final : public TableDialogs {
public:
    TappingDialogs(Scheduler& scheduler, Lifetime& owner) : scheduler_(scheduler), owner_(owner) {}
    void showOneButtonDialog(const std::string& title, const std::string&, const std::string&,
                             DialogCallback callback) override {
        // Kept so that endTable can tell whether the client showed the lost connection dialog.
        titles.push_back(title);
        answerLater(std::move(callback));
    }
    void showTwoButtonDialog(const std::string&, const std::string&, const std::string&, const std::string&,
                             DialogCallback callback) override {
        answerLater(std::move(callback));
    }
    void closeDialog() override {}
    void showToast(const std::string&, double) override {}

private:
    // The answer comes through the scheduler and not inside the show call, so the table finishes
    // what it was doing first. The timer is registered under owner_ because its callback uses this
    // object. Dialogs without a callback need no answer and are not counted.
    void answerLater(DialogCallback callback) {
        if (!callback) return;
        scheduler_.invokeDelayed(owner_, 1.0, [this, callback] {
            ++answered;
            callback(true, false);
        });
    }

public:
    int answered = 0;
    std::vector<std::string> titles;  // of the one-button dialogs shown

private:
    Scheduler& scheduler_;
    Lifetime& owner_;
};

GameSkinsSettings botSkins() {
    GameSkinsSettings settings = ClientContext::builtInGameSkins();
    settings.skins.at(0).gameData.gameMode = GameMode::Online;
    settings.skins.at(0).gameData.useLogs = false;
    return settings;
}

}  // namespace

// One table: the room client, the table with its headless layers, the session and the player.
struct BotTable {
    // Built from the bottom up: the table needs the layers and dialogs, the panel needs the table,
    // the session needs both table and rooms, and the player comes last because it acts on the
    // finished table.
    BotTable(ClientContext& ctx, PlayFabManager& manager, const ws::ServerAddress& server)
        : tableBackend(manager), dialogs(ctx.scheduler, dialogLife) {
        rooms = ws::makeRoomService(ctx.scheduler, server);
        table = std::make_unique<GameScene>(
            TableServices{ctx, tree.addLayer("Scene", 0), dialogs, hud, ads, &tableBackend});
        panel = std::make_unique<UIGameOverPanel>(*table, tree.addLayer("Screens", 1));
        table->setResultPanel(panel.get());
        photon = std::make_unique<PhotonManager>(ctx, *table, *rooms);
        table->setSession(photon.get());
        ScriptedPlayerOptions options;
        options.thinkTime = 0.4;
        player = std::make_unique<ScriptedPlayer>(*table, options);
    }
    // Takes the parts down from the top. The player and panel go before the table they refer to,
    // and the session is detached from the table before it is destroyed, so the table keeps no
    // pointer to it. The rooms are disconnected once no session uses them.
    ~BotTable() {
        player.reset();
        panel.reset();
        table->setSession(nullptr);
        photon.reset();
        rooms->disconnect();
        table.reset();
    }

    PlayFabTableBackend tableBackend;
    // Declared before the dialogs, which keep a reference to it, so it is destroyed after them.
    Lifetime dialogLife;
    TappingDialogs dialogs;
    HeadlessTableHud hud;
    NoTableAds ads;
    SceneTree tree;
    std::unique_ptr<RoomService> rooms;
    std::unique_ptr<GameScene> table;
    std::unique_ptr<UIGameOverPanel> panel;
    std::unique_ptr<PhotonManager> photon;
    std::unique_ptr<ScriptedPlayer> player;
};

struct BotClient::Impl {
    // The usual path is SigningIn, Idle, Playing, Settling, Checking and back to Idle. A failed
    // check login goes from Checking back to Settling. Stopped is final: no transition leads out
    // of it.
    enum class State { SigningIn, Idle, Playing, Settling, Checking, Stopped };

    Impl(BotClient& self, const BotSettings& s, int index, std::uint64_t seed)
        : owner(self), settings(s), random(seed), name("Bot" + std::to_string(index)) {
        ctx = std::make_unique<ClientContext>(ClientServices{.preferences = store,
                                                             .logger = logger,
                                                             .network = network,
                                                             .audio = audio,
                                                             .randomSeed = seed,
                                                             .displaySize = std::nullopt,
                                                             .gameSkins = botSkins()});
        ctx->GameManager.Awake();
        ctx->PlayerPreference.setPlayerName(name);
        // Spreads the bots over eight avatars; bot 11 gets index 3.
        ctx->PlayerPreference.setAvatarIndex(index % 8);
        ctx->PlayerPreference.setAnimationSpeed(AnimationSpeed::Fast);
        store.setInt("onlineBetAmount", s.stake);
        const std::string url = "http://" + s.server.host + ":" + std::to_string(s.server.port);
        http = std::make_unique<CurlHttpClient>(ctx->scheduler);
        httpBackend = std::make_unique<HttpBackendClient>(*http, url);
        // The manager talks to the backend through this wrapper, which lets Settling and check()
        // ask which coin changes are still open or were given up.
        counting = std::make_unique<CountingBackend>(*httpBackend);
        manager = std::make_unique<PlayFabManager>(*ctx, *counting);
        manager->guestAvatarIndex = index % 8;
        // A second client on the same address that bypasses the counting wrapper, so the balance
        // check is asked independently of the manager.
        checker = std::make_unique<HttpBackendClient>(*http, url);
        setup = manager->onPlayfabSetupCompleteEvent.subscribe([this](bool ok) { onSetup(ok); });
        coins = manager->OnPlayerCoinsUpdatedEvent.subscribe([this](int prev, int cur) { onCoins(prev, cur); });
        // Sign-ins spread over the first seconds so a thousand clients do not arrive in one instant.
        wakeAt = std::uniform_real_distribution<double>(0.0, 3.0)(random);
    }

    // The table goes first because it was built on the context and the manager. The subscriptions
    // are dropped before the manager whose events they listen to, as their handlers use this
    // object.
    ~Impl() {
        table.reset();
        setup = {};
        coins = {};
        manager.reset();
        ctx->scheduler.cancelAll(life);
    }

    // Every problem is counted, but only the first 20 texts are kept, so the 21st raises the error
    // count alone.
    void problem(const std::string& what) {
        ++owner.counts_.errors;
        if (owner.problems_.size() < 20) owner.problems_.push_back(name + ": " + what);
    }

    // Handles the result of a guest login. Events that arrive after sign-in are ignored. On
    // failure, clearing signInSent and moving wakeAt three seconds on makes frame() send the login
    // again, as often as needed.
    void onSetup(bool ok) {
        if (state != State::SigningIn) return;
        if (!ok) {
            ++owner.counts_.signInFailures;
            wakeAt = now + 3.0;  // the server may be restarting
            signInSent = false;
            return;
        }
        ++owner.counts_.signIns;
        owner.playerId_ = ctx->PlayerProfile.playFabID;
        if (!startKnown) {
            owner.startBalance_ = manager->currencyBalance();
            startKnown = true;
        }
        state = State::Idle;
        wakeAt = now + 0.5;
    }

    // Books a balance change on the current table's record: a drop is a stake, a rise is a refund
    // or a pot. From 500 to 400 adds 100 to the stake. A rise counts as a refund only if the
    // table's refund count has grown since the last one seen. Changes without a table are not
    // booked.
    void onCoins(int prev, int cur) {
        if (!table) return;
        const int delta = cur - prev;
        if (delta < 0) {
            record.stake += -delta;
        } else if (delta > 0) {
            if (table->table->mRefunds > refundsSeen) {
                refundsSeen = table->table->mRefunds;
                record.refunds += delta;
            } else {
                record.pots += delta;
            }
        }
    }

    // One step of the client. The clocks are set even while frozen, so deadlines keep running, but
    // the scheduler is not updated and the dt of those frames is dropped. On the first frame after
    // a freeze, thaw() comes before the scheduler, so the table is resumed before its waiting work
    // runs. The scheduler comes before the switch, which then sees any state its callbacks have
    // changed.
    void frame(double dt, double t) {
        now = t;
        counting->setNow(t);
        if (frozenUntil > t) return;  // the whole application is still: nothing runs, nothing is read
        if (frozen) thaw();
        ctx->scheduler.update(dt);
        switch (state) {
            case State::SigningIn:
                // signInSent keeps the login from being sent again on each frame while its answer
                // is pending.
                if (!signInSent && t >= wakeAt) {
                    signInSent = true;
                    manager->Login(LoginType::Guest);
                }
                break;
            case State::Idle:
                if (stopping) {
                    state = State::Stopped;
                } else if (t >= wakeAt) {
                    startTable();
                }
                break;
            case State::Playing: watchTable(); break;
            case State::Settling:
                // Checks as soon as no coin change is open, or at the deadline set by endTable, so
                // a change that never settles cannot hold the client here.
                if (counting->settled(t, settings.coinGiveUp) || t > settleUntil) check();
                break;
            case State::Checking:
                // Without an answer in time the client moves on. A reply that finds the client
                // outside Checking is dropped by the callback in check().
                if (t > settleUntil) {
                    problem("the balance check got no answer");
                    afterCheck();
                }
                break;
            case State::Stopped: break;
        }
        if (table && t >= nextPing) {
            nextPing = t + 5.0;
            // Only positive values are kept as measurements.
            if (const int p = table->rooms->ping(); p > 0) pings.push_back(p);
        }
    }

    // Opens a table if the balance covers the stake; a balance equal to it is enough, and less
    // stops the client for good. The subscriptions are made before the table starts, so its first
    // moves already count as progress.
    void startTable() {
        if (manager->currencyBalance() < settings.stake) {
            ++owner.counts_.broke;
            state = State::Stopped;
            return;
        }
        GameConsts& consts = ctx->GameConsts;
        consts.PLAY_MODE = PlayMode::Online;
        consts.NUM_OF_PLAYERS = 2;
        consts.PLAYER_BET_AMOUNT = settings.stake;
        consts.PVT_TABLE_MODE = PvtTableMode::None;
        consts.MATCH_POINT = settings.matchPoints;
        record = {};
        refundsSeen = 0;
        // Rooms may be on a server of their own; without one they share the backend's.
        table = std::make_unique<BotTable>(*ctx, *manager, settings.roomServer.value_or(settings.server));
        progress = table->table->onTableMove().subscribe([this](const TableMove& move) {
            lastProgress = now;
            // Position 0 is this screen's own seat.
            if (settings.moves && move.kind == TableMoveKind::Discard && move.position == 0 && !record.room.empty())
                settings.moves->sent(record.room + "/" + move.card);
        });
        calls = table->photon->onCallAcceptedEvent().subscribe([this](int sender, const RemoteCall& call) {
            lastProgress = now;
            // The card is read from the second argument, so shorter calls are skipped before it is
            // accessed.
            if (!settings.moves || call.method != "onCardDiscardedByOtherPlayer" || call.args.size() < 2) return;
            // This client's own call must not stop the clock that its throw has just started.
            if (sender == table->rooms->localActorNumber() || record.room.empty()) return;
            if (const auto* card = std::get_if<std::string>(&call.args[1]))
                if (auto s = settings.moves->arrived(record.room + "/" + *card)) moveLatencies.push_back(*s * 1000.0);
        });
        tableStart = lastProgress = now;
        chaos = Chaos::None;
        // With a chaosShare of 0.25 about one table in four is disturbed; 0 disturbs none and 1
        // disturbs all, since the draw stays below 1.
        if (settings.chaos && std::uniform_real_distribution<double>(0, 1)(random) < settings.chaosShare) {
            // The cast relies on None being 0 and the eight kinds having the values 1 to 8, so a
            // new kind needs a wider range here.
            chaos = static_cast<Chaos>(std::uniform_int_distribution<int>(1, 8)(random));
            chaosAt = now + std::uniform_real_distribution<double>(3.0, 40.0)(random);
        }
        chaosDone = false;
        record.chaos = chaos;
        ++owner.counts_.tables;
        table->table->start();
        state = State::Playing;
    }

    // Runs on each frame of play: records what is known so far, triggers the disturbance, and
    // decides when to leave. leaveAt is set once and then left alone, since setting it on each
    // frame would push the departure away forever.
    void watchTable() {
        GameScene& scene = *table->table;
        // The name is stored while the client is in the room, so the record and the move keys
        // still have it after the room is left.
        if (record.room.empty() && table->rooms->inRoom())
            if (auto room = table->rooms->currentRoom()) record.room = room->name;
        if (table->photon->isPlayingWithAi()) record.withComputer = true;
        if (!chaosDone && chaos != Chaos::None && chaos != Chaos::QuitInCountdown) runChaos();
        if (scene.mIsGameOver) {
            record.finished = true;
            if (chaos == Chaos::QuitInCountdown && !chaosDone) {
                // A new match asked for, then the quit while its countdown runs.
                chaosDone = true;
                ++owner.counts_.chaosDone;
                scene.RetryGame();
                leaveAt = now + std::uniform_real_distribution<double>(1.0, 4.0)(random);
                return;
            }
            if (leaveAt == 0) leaveAt = now + 1.0;
        }
        if (table->hud.quits > 0 || table->hud.reloads > 0) {
            // The table sent its player to the menu (the refund, a time-out, the background time-out).
            if (leaveAt == 0) leaveAt = now + 0.5;
        }
        // endTable destroys the table that scene refers to, so nothing may follow it in this
        // frame.
        if (leaveAt != 0 && now >= leaveAt) return endTable();
        // Moves at the table and calls from the session both renew lastProgress. Silence longer
        // than hangLimit seconds is reported as a hang, with the state needed to understand it,
        // and the table is given up.
        if (now - lastProgress > settings.hangLimit) {
            record.hung = true;
            problem(std::string("table waited ") + std::to_string(static_cast<int>(now - lastProgress)) +
                    " s with nothing happening (room " + record.room + ", chaos " + chaosName(chaos) +
                    ", link state " + std::to_string(static_cast<int>(table->rooms->state())) + ", session " +
                    (table->photon->isConnected() ? "connected" : "not connected") + ", phase " +
                    std::to_string(static_cast<int>(scene.phase())) + ", seats " +
                    std::to_string(table->rooms->seats().size()) + ", computer " +
                    (table->photon->isPlayingWithAi() ? "yes" : "no") + ", dialogs answered " +
                    std::to_string(table->dialogs.answered) + ", at " + std::to_string(static_cast<int>(now)) + " s)");
            endTable();
        }
    }

    // Waits for the moment of this table's disturbance and carries it out once. Most kinds wait
    // for chaosAt, but leaving mid-deal needs a deal in progress and at least three seconds since
    // the start. The quit in the countdown is handled in watchTable, as it needs a finished match.
    void runChaos() {
        GameScene& scene = *table->table;
        if (chaos == Chaos::LeaveMidDeal) {
            if (!scene.mDealing || now < tableStart + 3.0) return;
        } else if (now < chaosAt) {
            return;
        }
        chaosDone = true;
        ++owner.counts_.chaosDone;
        switch (chaos) {
            case Chaos::DropSocket:
                if (settings.cutConnection) settings.cutConnection();
                break;
            case Chaos::Background20:
            case Chaos::Background90:
                // The player is removed so that it cannot act on a paused table; thaw() makes a
                // new one when the client returns.
                table->player.reset();
                scene.OnApplicationPause(true);
                table->photon->OnApplicationPause(true);
                freeze(chaos == Chaos::Background20 ? 20.0 : 90.0, true);
                break;
            // Stands still without telling the table or session, unlike the background kinds, so
            // neither gets a pause or a resume.
            case Chaos::StopAcking: freeze(45.0, false); break;
            case Chaos::TimeOut:
                // The table keeps running with nobody playing, so its turns can run out.
                // BotClient::frame seats a new player 40 seconds later.
                table->player.reset();
                replayAt = now + 40.0;
                break;
            case Chaos::LeaveMidDeal:
                table->photon->disconnectFormPhoton();
                leaveAt = now + 0.2;
                break;
            case Chaos::BrokenFrame:
                if (settings.breakFrame) settings.breakFrame();
                break;
            default: break;
        }
    }

    // Only notes the freeze; frame() applies it from the next call on. paused tells thaw() whether
    // a resume must be sent to match an earlier pause.
    void freeze(double seconds, bool paused) {
        frozen = true;
        frozenPaused = paused;
        frozenUntil = now + seconds;
    }

    void thaw() {
        frozen = false;
        // The table waited for its own client: the time frozen is not the table's hang.
        lastProgress = now;
        // stop() can end a table during a freeze, in which case the next frame thaws a client that
        // has none.
        if (!table) return;
        if (frozenPaused) {
            table->table->OnApplicationPause(false);
            table->photon->OnApplicationPause(false);
        }
        if (!table->player) table->player = std::make_unique<ScriptedPlayer>(*table->table);
    }

    // Closes the record and adds it to the totals. Everything read from the table, such as the
    // dialog titles, must be taken before table.reset(), and the two subscriptions are dropped
    // before the objects they listen to. The deadline allows coinGiveUp plus 20 seconds for
    // settling: with coinGiveUp at 30, that is 50 seconds from now.
    void endTable() {
        record.seconds = now - tableStart;
        record.startedAt = tableStart;
        if (record.finished) ++owner.counts_.matchesFinished;
        if (!record.room.empty()) ++owner.counts_.tablesInRoom;
        if (record.withComputer) ++owner.counts_.fallbacks;
        if (record.refunds > 0) ++owner.counts_.refunds;
        if (record.hung) ++owner.counts_.hung;
        if (chaos == Chaos::BrokenFrame && chaosDone) {
            ++owner.counts_.brokenFrameTables;
            const std::string lost = ctx->Game.GetLocTxt(LKeys::NONET);
            const auto& titles = table->dialogs.titles;
            // Tells whether the client noticed the broken frame, judged by the no-network title
            // among the dialogs it showed.
            if (std::find(titles.begin(), titles.end(), lost) != titles.end()) ++owner.counts_.brokenFrameLost;
        }
        owner.tables_.push_back(record);
        progress = {};
        calls = {};
        table.reset();
        leaveAt = 0;
        state = State::Settling;
        settleUntil = now + settings.coinGiveUp + 20.0;
    }

    // Reports coin changes that were given up, then asks the backend for the balance with a fresh
    // login. abandonedChanges gives a running total, so what was already reported is subtracted: a
    // total of 3 with 1 seen reports 2.
    void check() {
        const int lost = counting->abandonedChanges(now, settings.coinGiveUp) - lostSeen;
        if (lost > 0) {
            owner.counts_.lostCoinChanges += lost;
            lostSeen += lost;
            problem(std::to_string(lost) + " coin change(s) never reached the backend");
        }
        state = State::Checking;
        settleUntil = now + 30.0;
        // Taken before the request, so the reply is compared with what the client showed when it
        // asked.
        const int mine = manager->currencyBalance();
        checker->LoginWithCustomID(store.getString("backendCustomId"), false,
                                   [this, mine, alive = life.watch()](BackendResult<BackendLogin> r) {
                                       // The reply may come after this client is gone or has moved
                                       // on; alive is tested first, because state belongs to the
                                       // client.
                                       if (!alive.alive() || state != State::Checking) return;
                                       if (!r) {
                                           // The server may be down a moment; try again shortly.
                                           settleUntil = std::max(settleUntil, now + 5.0);
                                           state = State::Settling;
                                           return;
                                       }
                                       const auto it = r.value->virtualCurrency.find("CN");
                                       // A missing currency entry becomes -1, which differs from
                                       // any real balance and so shows up as a mismatch.
                                       const int backend = it == r.value->virtualCurrency.end() ? -1 : it->second;
                                       owner.checkedBalance_ = backend;
                                       if (backend != mine) {
                                           ++owner.counts_.coinMismatches;
                                           problem("backend balance " + std::to_string(backend) +
                                                   " but the client shows " + std::to_string(mine));
                                       }
                                       afterCheck();
                                   });
    }

    // A random pause before the next table keeps the clients from falling into step. A stop
    // requested during settling or checking takes effect here.
    void afterCheck() {
        state = stopping ? State::Stopped : State::Idle;
        wakeAt = now + std::uniform_real_distribution<double>(0.5, 2.0)(random);
    }

    BotClient& owner;
    BotSettings settings;
    std::mt19937_64 random;
    std::string name;
    // These four are handed to the context, so they are declared before it and destroyed after it.
    MemoryPreferenceStore store;
    QuietLogger logger;
    AssumedNetwork network;
    SilentAudio audio;
    std::unique_ptr<ClientContext> ctx;
    std::unique_ptr<CurlHttpClient> http;
    std::unique_ptr<HttpBackendClient> httpBackend;
    std::unique_ptr<CountingBackend> counting;
    std::unique_ptr<PlayFabManager> manager;
    std::unique_ptr<HttpBackendClient> checker;
    std::unique_ptr<BotTable> table;
    Subscription setup, coins, progress, calls;
    Lifetime life;

    State state = State::SigningIn;
    bool signInSent = false, startKnown = false, stopping = false;
    // Times are in seconds on the caller's clock. A leaveAt of 0 means that no departure is
    // planned, and the same holds for replayAt below.
    double now = 0, wakeAt = 0, tableStart = 0, lastProgress = 0, leaveAt = 0, settleUntil = 0, nextPing = 0;
    double chaosAt = 0, replayAt = 0, frozenUntil = 0;
    bool frozen = false, frozenPaused = false, chaosDone = false;
    Chaos chaos = Chaos::None;
    TableRecord record;
    // Running totals already accounted for: refundsSeen starts again with each table, lostSeen
    // lasts as long as the client.
    int refundsSeen = 0, lostSeen = 0;
    std::vector<int> pings;
    std::vector<double> moveLatencies;
};

// Impl keeps a reference to this object and writes its results there, so a client must stay at its
// address.
BotClient::BotClient(const BotSettings& settings, int index, std::uint64_t seed)
    : impl_(std::make_unique<Impl>(*this, settings, index, seed)) {}

// Defined here because destroying the unique_ptr needs the complete Impl.
BotClient::~BotClient() = default;

void BotClient::frame(double dt, double now) {
    Impl& i = *impl_;
    // Brings the player back after a time-out disturbance. If that table has ended, nothing is
    // seated: a new table already has its player.
    if (i.replayAt != 0 && now >= i.replayAt) {
        i.replayAt = 0;
        if (i.table && !i.table->player) i.table->player = std::make_unique<ScriptedPlayer>(*i.table->table);
    }
    i.frame(dt, now);
}

// Lifts any freeze so that the following frames run again. A table in play is ended now but still
// settles and is checked, a client signing in or idle stops at once, and one settling or checking
// stops when its check is over.
void BotClient::stop(double now) {
    Impl& i = *impl_;
    i.stopping = true;
    i.now = now;
    i.frozenUntil = 0;
    if (i.state == Impl::State::Playing) i.endTable();
    if (i.state == Impl::State::SigningIn || i.state == Impl::State::Idle) i.state = Impl::State::Stopped;
}

bool BotClient::done() const {
    return impl_->state == Impl::State::Stopped;
}

const std::vector<AckedChange>& BotClient::acked() const {
    return impl_->counting->acked();
}

int BotClient::balance() const {
    return impl_->manager->currencyBalance();
}

// Hands over the values in milliseconds and leaves the list empty, so each is reported once.
std::vector<double> BotClient::takeMoveLatencies() {
    return std::exchange(impl_->moveLatencies, {});
}

// Times are queued per key because the same card can be thrown again in a later hand of the same
// room. The mutex lets clients on different threads share one clock.
void MoveClock::sent(const std::string& key) {
    std::lock_guard lock(mutex_);
    sent_[key].push_back(std::chrono::steady_clock::now());
}

// Matches an arrival with the oldest unmatched throw of that key and returns the seconds between
// them, or nothing if none was noted. A throw at 10.00 that arrives at 10.04 gives 0.04, which the
// caller stores as 40 ms. Emptied queues are erased so that the map does not grow with each room.
std::optional<double> MoveClock::arrived(const std::string& key) {
    std::lock_guard lock(mutex_);
    auto it = sent_.find(key);
    if (it == sent_.end() || it->second.empty()) return std::nullopt;
    const auto at = it->second.front();
    it->second.pop_front();
    if (it->second.empty()) sent_.erase(it);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - at).count();
}

std::vector<int> BotClient::takePings() {
    return std::exchange(impl_->pings, {});
}

}  // namespace gr::bots
