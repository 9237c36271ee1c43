/*
 * Plays two-seat online matches without a window and checks that both seats saw the same game.
 * Each seat runs a whole client on one scheduler, while subscriptions on its session controller
 * and room count the calls in and out and write the causal ones into a transcript. playOnlineMatch
 * steps both seats frame by frame, can hold virtual time until sent calls have arrived, and
 * compares the transcripts at the end. InProcessOpponent runs a single such seat on its own hub,
 * driven by the client's scheduler.
 */
#include "apps/ginrummy/game/online_match.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "session/game_messages.h"

namespace gr {

namespace {
GameSkinsSettings onlineSkins() {
    GameSkinsSettings settings = ClientContext::builtInGameSkins();
    settings.skins.at(0).gameData.gameMode = GameMode::Online;
    settings.skins.at(0).gameData.useLogs = false;
    return settings;
}

// The calls that make the match; acknowledgements, pauses and profiles arrive in an order the network
// decides and carry nothing the screens would differ by.
bool causal(const std::string& method) {
    // Names are matched exactly, and a call not listed here leaves no line in the transcript. A
    // new message that changes the course of a match has to be added, or the seats could differ in
    // it and still compare equal.
    static const char* const kMethods[] = {"onWaitTimeOver",         "setDeck",
                                           "setNextPlayerTurn",      "onAddNewCardToPlayer",
                                           "onCardDiscardedByOtherPlayer", "onPassByPlayer",
                                           "onKnockByOtherPlayer",   "onGameOverNotification",
                                           "onGameFinished",         "setDeckForNextRound"};
    return std::any_of(std::begin(kMethods), std::end(kMethods), [&](const char* m) { return method == m; });
}
}  // namespace

HeadlessOnlineSeat::HeadlessOnlineSeat(const RoomServiceFactory& makeRooms, const HeadlessSeatSettings& settings)
    : context_(std::make_unique<ClientContext>(ClientServices{.preferences = store_,
                                                              .logger = logger_,
                                                              .network = network_,
                                                              .audio = audio_,
                                                              .randomSeed = settings.seed,
                                                              .displaySize = std::nullopt,
                                                              .gameSkins = onlineSkins()})) {
    context_->GameManager.Awake();
    context_->PlayerPreference.setPlayerName(settings.name);
    context_->GameConsts.PLAY_MODE = settings.mode;
    context_->GameConsts.NUM_OF_PLAYERS = settings.seats;
    clock_ = std::make_unique<VirtualClock>(context_->scheduler);
    rooms_ = makeRooms(context_->scheduler);
    table_ = std::make_unique<GameScene>(
        TableServices{*context_, tree_.addLayer("Scene", 0), dialogs_, hud_, ads_, nullptr});
    panel_ = std::make_unique<UIGameOverPanel>(*table_, tree_.addLayer("Screens", 1));
    table_->setResultPanel(panel_.get());
    photon_ = std::make_unique<PhotonManager>(*context_, *table_, *rooms_);
    table_->setSession(photon_.get());
    // A seat's own calls are recorded when sent, below; without this test, one that came back to
    // its sender would be written twice.
    accepted_ = photon_->onCallAcceptedEvent().subscribe([this](int sender, const RemoteCall& call) {
        if (sender != rooms_->localActorNumber()) record(sender, call.method, call.args);
    });
    sent_ = photon_->onCallSentEvent().subscribe(
        [this](const std::string& method, const std::vector<RoomValue>& args, RoomTarget target, int actor) {
            // A call counts once however many seats it reaches, so matching callsOut against the
            // other's callsIn works for two seats: among three, one call to Others would add 1
            // here and 2 at the receivers together. A call to Master from the master, or to the
            // seat's own actor number, is recorded but not counted.
            const int self = rooms_->localActorNumber();
            const bool leaves = target == RoomTarget::All || target == RoomTarget::Others ||
                                target == RoomTarget::OthersKept ||
                                (target == RoomTarget::Master && !rooms_->isMasterClient()) ||
                                (target == RoomTarget::Seat && actor != self);
            if (leaves) ++callsOut_;
            record(self, method, args);
        });
    // Counted as the room delivers it, not as the session controller accepts it, so a call the
    // controller turns away still counts as arrived and does not hold up the frame wait.
    received_ = rooms_->onCall.subscribe([this](const RemoteCall& call) {
        if (call.senderActor != rooms_->localActorNumber()) ++callsIn_;
    });
    player_ = std::make_unique<ScriptedPlayer>(*table_);
}

// The player and the panel go before the table they were built on, and the table lets go of the
// session before the controller is destroyed, so it keeps no dangling pointer. The tree is cleared
// last because the table and the panel were given its layers.
HeadlessOnlineSeat::~HeadlessOnlineSeat() {
    player_.reset();
    table_->setSession(nullptr);
    photon_.reset();
    if (rooms_) rooms_->disconnect();
    panel_.reset();
    table_.reset();
    tree_.clear();
}

// The seats' onGameFinished calls can arrive in either order: actor 1 may see 1 then 2, actor 2
// the reverse. They are held back and written in sorted order just ahead of the next deal's line,
// so both seats produce the same text.
void HeadlessOnlineSeat::record(int sender, const std::string& method, const std::vector<RoomValue>& args) {
    if (!causal(method)) return;
    const std::string line = std::to_string(sender) + " " + describeCall(RemoteCall{method, args, sender});
    if (method == "onGameFinished") {
        melds_.push_back(line);
        return;
    }
    if (method == "setDeckForNextRound") {
        std::sort(melds_.begin(), melds_.end());
        lines_.insert(lines_.end(), melds_.begin(), melds_.end());
        melds_.clear();
    }
    lines_.push_back(line);
}

// The last round has no next deal to flush its meld lines, so they are sorted and appended here,
// on copies; asking in mid-match changes nothing.
std::vector<std::string> HeadlessOnlineSeat::transcript() const {
    std::vector<std::string> out = lines_;
    std::vector<std::string> melds = melds_;
    std::sort(melds.begin(), melds.end());
    out.insert(out.end(), melds.begin(), melds.end());
    return out;
}

OnlineMatchResult playOnlineMatch(const RoomServiceFactory& makeRooms, std::uint64_t seed, const MatchPacing& pacing,
                                  double limitSeconds) {
    OnlineMatchResult result;
    HeadlessOnlineSeat first(makeRooms, {.name = "North", .seed = seed, .mode = PlayMode::Online, .seats = 2});
    HeadlessOnlineSeat second(makeRooms, {.name = "South", .seed = seed + 1, .mode = PlayMode::Online, .seats = 2});
    bool late = false;
    const auto realStart = std::chrono::steady_clock::now();
    auto delivered = [&] { return first.callsOut() == second.callsIn() && second.callsOut() == first.callsIn(); };
    auto frame = [&] {
        first.clock().step();
        second.clock().step();
        if (pacing.betweenFrames) pacing.betweenFrames();
        // The due time is counted from the start of the match, not from the last frame, so a slow
        // frame is made up by shorter sleeps after it. With maxSpeed 20, the frame at 60 virtual
        // seconds is due 3 real seconds in.
        if (pacing.maxSpeed > 0) {
            const auto due = realStart + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                             std::chrono::duration<double>(first.clock().sinceStart() / pacing.maxSpeed));
            std::this_thread::sleep_until(due);
        }
        if (!pacing.deliverBeforeNextFrame || late || !first.rooms().inRoom() || !second.rooms().inRoom()) return;
        const auto start = std::chrono::steady_clock::now();
        while (!delivered()) {
            if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > pacing.realWaitLimit) {
                // Something was never delivered: the rest runs unpaced and the report says so.
                late = true;
                // Each pair reads sent/received, the first seat's calls first: (41/40, 38/38)
                // means one call from the first seat had not reached the second.
                result.status += "calls undelivered after " + std::to_string(pacing.realWaitLimit) + " s (" +
                                 std::to_string(first.callsOut()) + "/" + std::to_string(second.callsIn()) + ", " +
                                 std::to_string(second.callsOut()) + "/" + std::to_string(first.callsIn()) + "); ";
                return;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(20));
            // The clients take in what their sockets posted, without moving the game's time.
            first.table().context().scheduler.update(0);
            second.table().context().scheduler.update(0);
        }
    };
    // Joining waits on the network: bounded in real time as well as in the game's.
    const auto joined = [&](HeadlessOnlineSeat& seat) {
        const auto start = std::chrono::steady_clock::now();
        while (!seat.rooms().inRoom() && seat.clock().sinceStart() < limitSeconds &&
               std::chrono::steady_clock::now() - start < std::chrono::seconds(20))
            frame();
    };
    first.start();
    // The second seat looks for a room once the first has made one, so the first is always the master.
    joined(first);
    second.start();
    joined(second);
    const auto over = [&] { return first.table().mIsGameOver && second.table().mIsGameOver; };
    while (!over() && first.clock().sinceStart() < limitSeconds) frame();
    // The last meld strings and the panels settle.
    for (int i = 0; i < 180; ++i) frame();
    // Read after the settling frames, so a seat that reaches the end during them still counts;
    // virtualSeconds includes those frames too.
    result.finished = over();
    result.virtualSeconds = first.clock().sinceStart();
    result.rounds = first.table().mRound;
    result.transcript = first.transcript();
    result.sameOnBothScreens = first.transcript() == second.transcript();
    for (HeadlessOnlineSeat* seat : {&first, &second}) {
        result.status += "seat in room " + std::to_string(seat->rooms().inRoom()) + ", state " +
                         std::to_string(static_cast<int>(seat->rooms().state())) + ", connected " +
                         std::to_string(seat->photon().isConnected()) + ", with computer " +
                         std::to_string(seat->photon().isPlayingWithAi()) + ", round " +
                         std::to_string(seat->table().mRound) + ", dropped " +
                         std::to_string(seat->photon().droppedCalls()) + ", silent ruled " +
                         std::to_string(seat->photon().silentSeatsRuled()) + "; ";
    }
    return result;
}

InProcessOpponent::InProcessOpponent(Scheduler& clientScheduler, const std::string& name, std::uint64_t seed) {
    seat_ = std::make_unique<HeadlessOnlineSeat>(factory(), HeadlessSeatSettings{.name = name, .seed = seed});
    seat_->start();
    frames_ = clientScheduler.onUpdate(lifetime_, 0, [this](double) {
        hubClock_.step();
        seat_->clock().step();
    });
}

// Members go in reverse order of declaration: the frame callback's lifetime and subscription
// first, then the seat, then the links and the hub its room client was made on.
InProcessOpponent::~InProcessOpponent() = default;

// The returned function holds a pointer to this object, which therefore has to outlive it. Each
// link is also kept in links_, so it stays alive whatever becomes of its client.
RoomServiceFactory InProcessOpponent::factory() {
    return [this](Scheduler& scheduler) -> std::unique_ptr<RoomService> {
        auto client = hub_.roomService(scheduler);
        links_.push_back(client.link);
        return std::move(client.client);
    };
}

}  // namespace gr
