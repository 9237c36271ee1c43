// The room's life on this seat: start-up settings, connecting with the version string, the room choice by
// mode, entering a room, the wait for opponents, the start decision, the fallback to computer seats, the
// departures and the disconnection, and the background bookkeeping.
#include "session/photon_manager.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace gr {

// The number of names must agree with kDummyNameCount, which bounds the random index in
// createGameWithDummyPlayers. With fewer names the array's tail would be null pointers; with more
// it does not compile.
const char* const PhotonManager::kDummyNames[kDummyNameCount] = {
    "Galina", "Lara", "Aurelle", "james", "joseph", "Hudson", "Austin", "Travis", "Amy",
    "Leslie", "Lucas", "Joe",    "Aron",  "sharon", "Grace",  "Nooh",   "Olivia"};

namespace {
// Taken off the one-shot delays: a wait of 2.5 s is requested as 2.4999 s, so it falls due just
// before the round figure.
constexpr double kSlack = 1e-4;

// Both the random search and the created room's properties take their value from here, so a room
// made by one seat matches the search of another with the same game type. Every type other than
// Knock becomes "noKnock".
std::string gameTypeValue(GameType type) {
    return type == GameType::Knock ? "knock" : "noKnock";
}
}  // namespace

// The context, table and link are held by reference and must outlive this object. The settings
// argument has been moved into settings_, so the body has to read the member and not the
// parameter.
PhotonManager::PhotonManager(ClientContext& context, GameScene& table, RoomService& link, PhotonSettings settings)
    : ctx_(context), mGameComp(table), link_(link), settings_(std::move(settings)) {
    mNewGameTimer = settings_.NEW_MATCH_INTERVAL;
    subscribeToRoom();
    ctx_.GameManager.photonManager = this;
    // Start-up settings: 3 quick resends, 10 before a disconnect; the ping every 5 s after the first
    // second; outgoing messages flushed every frame while connected.
    link_.setResendLimits(3, 10);
    ctx_.scheduler.invokeRepeating(lifetime_, "broadcastPing", 1.0, 5.0, [this] {
        if (link_.isConnectedAndReady()) pingEvent_.raise(link_.ping());
    });
    flushUpdates_ = ctx_.scheduler.onUpdate(lifetime_, 0, [this](double) {
        if (link_.isConnectedAndReady()) link_.flush();
    });
}

// A newer controller may already have put itself in GameManager, so the pointer is cleared only
// while it still names this one.
PhotonManager::~PhotonManager() {
    if (ctx_.GameManager.photonManager == this) ctx_.GameManager.photonManager = nullptr;
}

// Every handler captures this and is tied to lifetime_. As lifetime_ is the last member declared,
// it is destroyed first, before the state that the handlers use.
void PhotonManager::subscribeToRoom() {
    link_.onConnected.subscribe(lifetime_, [this] { OnConnectedToMaster(); });
    link_.onJoinedLobby.subscribe(lifetime_, [this] { OnJoinedLobby(); });
    link_.onJoinedRoom.subscribe(lifetime_, [this] { OnJoinedRoom(); });
    link_.onJoinRandomFailed.subscribe(lifetime_, [this](const RoomError&) { OnJoinRandomFailed(); });
    link_.onJoinRoomFailed.subscribe(lifetime_, [this](const RoomError&) { OnJoinRoomFailed(); });
    link_.onCreateRoomFailed.subscribe(lifetime_, [this](const RoomError& e) {
        log("PhotonManager: the room could not be created: " + e.message);
        OnCreateRoomFailed();
    });
    link_.onSeatEntered.subscribe(lifetime_, [this](const RoomSeat& s) { OnPlayerEnteredRoom(s); });
    link_.onSeatLeft.subscribe(lifetime_, [this](const RoomSeat& s, SeatLeaveCause) { OnPlayerLeftRoom(s); });
    link_.onLeftRoom.subscribe(lifetime_, [this] { OnLeftRoom(); });
    link_.onMaxUsersReached.subscribe(lifetime_, [this] {
        maxUsersReached_ = true;
        log("PhotonManager: the room service's limit of concurrent users is reached");
    });
    link_.onFailedToConnect.subscribe(lifetime_, [this](RoomDisconnectCause c) { OnFailedToConnect(c); });
    link_.onDisconnected.subscribe(lifetime_, [this](RoomDisconnectCause c) { OnDisconnected(c); });
    link_.onCall.subscribe(lifetime_, [this](const RemoteCall& call) { receive(call.senderActor, call); });
    // The service reports each change of master, but only the seat that has become master has
    // anything to take over here.
    link_.onMasterSwitched.subscribe(lifetime_, [this](int actor, MasterSwitchCause) {
        if (actor == link_.localActorNumber()) takeOverAsMaster();
    });
    subscribeToRejoin();
}

void PhotonManager::setSurvivalTime(double seconds) {
    // The wire codec packs a whole-number float as an integer and its reader then refuses the survival
    // time; a thousandth over the whole seconds keeps it a float until the codec reads both.
    link_.setBackgroundSurvivalTime(seconds + 0.001);
}

// Every state except these two counts as connected, including being connected without a room. Code
// that needs a room must ask inRoom as well.
bool PhotonManager::linkConnected() const {
    const RoomClientState s = link_.state();
    return s != RoomClientState::Disconnected && s != RoomClientState::Connecting;
}

// An offline table skips the service and goes straight to the start decision, which seats computer
// players when there is no connection.
void PhotonManager::init() {
    if (ctx_.GameConsts.PLAY_MODE == PlayMode::Offline) {
        onWaitTimeOut();
        return;
    }
    initPhoton();
}

void PhotonManager::initPhoton() {
    // A connection left from an earlier table is closed first; the attempt repeats after 2 s.
    if (linkConnected()) {
        disconnectFormPhoton();
        // Each repeat tests the link again, so the cycle of disconnecting and waiting goes on
        // until the link is down, and only then is a new connection opened.
        ctx_.scheduler.invoke(lifetime_, "initPhoton", 2.0 - kSlack, [this] { initPhoton(); });
        return;
    }
    RoomConnectSettings connect;
    connect.appVersion = settings_.isTesting ? settings_.TEST_VERSION : std::string(LIVE_VERSION);
    connect.nickName = ctx_.PlayerProfile.playerName();
    // A server without a backend believes this id; unsigned, each table's connection has one of its own.
    connect.userId = !ctx_.PlayerProfile.playFabID.empty()
                         ? ctx_.PlayerProfile.playFabID
                         : "guest-" + std::to_string(ctx_.random.range(0, 999999999));
    // Joining the lobby is what moves the sequence on: OnJoinedLobby chooses the room, and
    // createRoom refuses to work outside the lobby.
    connect.autoJoinLobby = true;
    // A server with a backend takes the player's id from the ticket, not from userId.
    connect.sessionTicket = ctx_.PlayerProfile.sessionTicket();
    maxUsersReached_ = false;
    link_.connect(connect);
}

// With a link up the service decides who is master. Without one, the local seat is master only in
// Offline mode, which invokeFakePlay sets when a table falls back to a local game.
bool PhotonManager::isMasterClient() const {
    if (linkConnected()) return link_.isMasterClient();
    return ctx_.GameConsts.PLAY_MODE == PlayMode::Offline;
}

// Actor numbers of zero or below are taken as no master known, so callers get an empty optional
// and not a number that matches no seat.
std::optional<int> PhotonManager::masterActorNumber() const {
    if (!link_.inRoom() || link_.masterActorNumber() <= 0) return std::nullopt;
    return link_.masterActorNumber();
}

// Always gives four digits: 7.25 becomes "0725". Values outside the minute are clamped, so a
// negative one gives "0000" and 60 or more gives "5999".
std::string PhotonManager::makeRoomCode(double secondsOfMinute) {
    const double s = std::clamp(secondsOfMinute, 0.0, 59.999);
    const int whole = static_cast<int>(s);
    // The small addition makes up for binary rounding: 0.29 * 100 comes out just under 29 and
    // would be cut to 28 without it.
    const int hundredths = std::min(99, static_cast<int>((s - whole) * 100 + 1e-6));
    const int hundredthsClamped = std::max(0, hundredths);
    std::string code;
    for (int v : {whole, hundredthsClamped}) {
        code += static_cast<char>('0' + v / 10);
        code += static_cast<char>('0' + v % 10);
    }
    return code;
}

// Once connected, the limit of resends before a disconnect drops from the constructor's 10 to 5.
// The survival time of 60 s holds until a private room's creator raises it in OnJoinedRoom.
void PhotonManager::OnConnectedToMaster() {
    link_.setResendLimits(3, 5);
    setSurvivalTime(60);
}

void PhotonManager::OnJoinedLobby() {
    chooseRoom();
}

// There are three ways on from the lobby: a random room of the same game type and size, a named
// private room, or a new private room. It also runs again after a refused creation, so a private
// table then draws a fresh code from the clock.
void PhotonManager::chooseRoom() {
    GameConsts& consts = ctx_.GameConsts;
    if (consts.PLAY_MODE != PlayMode::PlayWithFriends) {
        link_.joinRandomRoom({{"RT", gameTypeValue(consts.GAME_TYPE)}}, consts.NUM_OF_PLAYERS);
        return;
    }
    if (consts.PVT_TABLE_MODE == PvtTableMode::Join) {
        link_.joinRoom(consts.PVT_ROOM_CODE);
        return;
    }
    const WallTime now = ctx_.scheduler.wallNow();
    const auto sinceEpoch = std::chrono::duration<double>(now.time_since_epoch()).count();
    // The remainder after dividing by 60 is the position within the current minute, the range
    // makeRoomCode expects. The code is also written to PVT_ROOM_CODE, the field a joining seat
    // reads its code from.
    mRoomCode = makeRoomCode(std::fmod(sinceEpoch, 60.0));
    consts.PVT_ROOM_CODE = mRoomCode;
    MAX_PLAYERS = consts.NUM_OF_PLAYERS;
    createRoom(mRoomCode, true);
}

void PhotonManager::OnJoinRandomFailed() {
    // The room name only needs to be new; the frame's duration gives it a varying tail. Many players on
    // the same frame rate pick the same name, so a name already taken is followed by a random one.
    const double frame = std::max(ctx_.scheduler.deltaTime(), 0.0);
    // std::to_string keeps six decimals, so a frame of 1/60 s gives "QZRoom0.016667". After a
    // refusal a dash and a random number follow.
    std::string name = "QZRoom" + std::to_string(frame);
    if (createRoomFailures_ > 0) name += "-" + std::to_string(ctx_.random.range(0, 999999999));
    createRoom(name, false);
}

// The room takes its size from NUM_OF_PLAYERS, which must be set before the call. Outside the
// lobby the request is logged and dropped without a retry from here.
void PhotonManager::createRoom(const std::string& name, bool isPrivate) {
    if (!link_.inLobby()) {
        log("Error : Not inside lobby. Join lobby before creating a room");
        return;
    }
    RoomOptions options;
    options.maxSeats = ctx_.GameConsts.NUM_OF_PLAYERS;
    options.visible = options.open = options.cleanupCacheOnLeave = true;
    const std::string type = gameTypeValue(ctx_.GameConsts.GAME_TYPE);
    // A private room stores its game type under "PRT" and not "RT". The random search asks for
    // "RT", so a private room does not fit it even though it is created visible and open.
    if (isPrivate) {
        options.properties = {{"PRT", type}, {"Private", std::string("1")}};
        options.lobbyProperties = {"PRT", "Private"};
    } else {
        options.properties = {{"RT", type}};
        options.lobbyProperties = {"RT"};
    }
    link_.createRoom(name, options);
}

void PhotonManager::OnJoinRoomFailed() {
    if (ctx_.GameConsts.PLAY_MODE == PlayMode::PlayWithFriends) mGameComp.onJoinPrivateRoomFalied();
}

void PhotonManager::OnCreateRoomFailed() {
    // The name was taken by another player (names come from the clock): look for a room again (the other
    // player's may be it) rather than wait in the lobby for good; a service that keeps refusing is a lost
    // connection.
    if (++createRoomFailures_ > kCreateRoomAttempts) {
        mGameComp.onConnectionLost();
        return;
    }
    // The pause grows with each refusal, from 0.1 s after the first to 0.5 s after the fifth; the
    // sixth in a row reports a lost connection. The lobby is checked again when the pause ends,
    // since the link may have changed meanwhile.
    ctx_.scheduler.invoke(lifetime_, "chooseRoom", 0.1 * createRoomFailures_, [this] {
        if (link_.inLobby()) chooseRoom();
    });
}

// Entering any room ends the run of refused creations. The properties set here are the ones other
// seats look for: OnPlayerEnteredRoom needs name, pfid and avatar with exactly these types, and
// tableMembers reads isRealPlayer.
void PhotonManager::OnJoinedRoom() {
    GameConsts& consts = ctx_.GameConsts;
    createRoomFailures_ = 0;
    link_.setNickName(ctx_.PlayerProfile.playerName());
    link_.setLocalProperties({{"isRealPlayer", true},
                              {"pfid", ctx_.PlayerProfile.playFabID},
                              {"name", ctx_.PlayerPreference.playerName()},
                              {"avatar", static_cast<std::int32_t>(ctx_.PlayerPreference.avatarIndex())}});
    rpc("onPublishBetAmount", {consts.PLAYER_BET_AMOUNT, link_.localActorNumber()}, Target::OthersKept);
    // The table size comes from the room for a matched or joining seat, and from the local choice
    // for the seat that created a private room. A joining seat also overwrites NUM_OF_PLAYERS,
    // because the full-table test below compares against it. The creator gets a survival time of
    // 240 s.
    if (consts.PLAY_MODE != PlayMode::PlayWithFriends) {
        if (link_.isMasterClient()) startWaitTimer();
        MAX_PLAYERS = link_.maxSeats();
    } else if (consts.PVT_TABLE_MODE == PvtTableMode::Join) {
        consts.NUM_OF_PLAYERS = MAX_PLAYERS = link_.maxSeats();
    } else {
        roomCreatedEvent_.raise(mRoomCode);
        mGameComp.onPrivateRoomCreated(mRoomCode);
        MAX_PLAYERS = consts.NUM_OF_PLAYERS;
        setSurvivalTime(240);
    }
    // A room that was already full when this seat came in starts like one that fills later.
    if (roomSeatCount() >= consts.NUM_OF_PLAYERS && link_.isMasterClient() &&
        consts.PLAY_MODE != PlayMode::Offline) {
        // The wait for opponents may have been started just above. It is cancelled so that it
        // cannot reach its limit and disconnect a table that is about to start.
        ctx_.scheduler.cancelInvoke(lifetime_, "startWaitTimer");
        ctx_.scheduler.invoke(lifetime_, "onWaitTimeOut", 2.5 - kSlack, [this] { onWaitTimeOut(); });
    }
}

// Counts by rescheduling itself about once a second, with the first count made at once. Starting
// from mTimer 0 with TIME_OUT 30, the limit is reached on the 30th call, about 29 s after the
// first.
void PhotonManager::startWaitTimer() {
    ++mTimer;
    if (mTimer >= settings_.TIME_OUT) {
        // The computer-play flag must be set before the disconnection arrives, because
        // OnDisconnected reads it to choose between a local game and a lost-connection notice.
        mIsTimeout = mIsPlayingWithAi = true;
        ctx_.scheduler.invoke(lifetime_, "disconnectFormPhoton", 1.0 - kSlack, [this] { disconnectFormPhoton(); });
        return;
    }
    ctx_.scheduler.invoke(lifetime_, "startWaitTimer", 1.0 - kSlack, [this] { startWaitTimer(); });
}

void PhotonManager::OnPlayerEnteredRoom(const RoomSeat& seat) {
    auto name = seat.properties.find("name");
    auto pfid = seat.properties.find("pfid");
    auto avatar = seat.properties.find("avatar");
    // The joined event is raised only when all three properties are present and of the expected
    // type. A seat without them raises no event but still counts towards a full table below.
    if (name != seat.properties.end() && pfid != seat.properties.end() && avatar != seat.properties.end()) {
        const auto* n = std::get_if<std::string>(&name->second);
        const auto* p = std::get_if<std::string>(&pfid->second);
        const auto* a = std::get_if<std::int32_t>(&avatar->second);
        if (n && p && a) joinedEvent_.raise(*n, *p, *a);
    }
    const PlayMode mode = ctx_.GameConsts.PLAY_MODE;
    // Only the master schedules the start, so a table gets one start decision. Any start already
    // pending is cancelled first, which makes the 2.5 s run from the latest arrival.
    if (roomSeatCount() == ctx_.GameConsts.NUM_OF_PLAYERS && link_.isMasterClient() &&
        (mode == PlayMode::Online || mode == PlayMode::PlayWithFriends)) {
        ctx_.scheduler.cancelInvoke(lifetime_, "startWaitTimer");
        ctx_.scheduler.cancelInvoke(lifetime_, "onWaitTimeOut");
        ctx_.scheduler.invoke(lifetime_, "onWaitTimeOut", 2.5 - kSlack, [this] { onWaitTimeOut(); });
    }
}

// Clears the acknowledgement counts together with the sets that record who gave them, except
// mTurnOverAck, which is left as it is. It also marks the match connected, so
// createGameWithDummyPlayers, which sets that flag to false, has to run after it.
void PhotonManager::resetMatchState() {
    mCardCreatedAck = mDealAck = mRematchReqAccCount = 0;
    mIsWaitingForDealACK = mIsWaitingforNewMatch = mIsWaitingForACK = mIsPlayAgainSentToAll =
        mIsRematchRequested = false;
    mPausedIDs.clear();
    dealAckFrom_.clear();
    turnAckFrom_.clear();
    mIsConnected = true;
    mNewGameTimer = settings_.NEW_MATCH_INTERVAL;
}

// The start decision has three outcomes. A seat without a link, or one that is not master, plays
// locally at once; a master with a full table starts it for everyone; a master with a short table
// sends the others to computer play and then disconnects itself.
void PhotonManager::onWaitTimeOut() {
    ctx_.scheduler.cancelInvoke(lifetime_, "startWaitTimer");
    resetMatchState();
    if (!linkConnected() || !link_.isMasterClient()) {
        mIsPlayingWithAi = true;
        createGameWithDummyPlayers();
        return;
    }
    // The room is closed and hidden before the seats are counted, so that no newcomer is let in
    // once the decision is under way.
    link_.setRoomOpen(false);
    link_.setRoomVisible(false);
    if (roomSeatCount() == ctx_.GameConsts.NUM_OF_PLAYERS) {
        rpc("onWaitTimeOver", {}, Target::All);
        return;
    }
    mIsTimeout = mIsPlayingWithAi = true;
    rpc("onStartFakePlay", {}, Target::Others);
    // Pushes onStartFakePlay out now instead of at the next frame's flush. The disconnect follows
    // a second later, leaving the message time to go before the link closes.
    link_.flush();
    ctx_.scheduler.invoke(lifetime_, "disconnectFormPhoton", 1.0 - kSlack, [this] { disconnectFormPhoton(); });
}

// The receiving side of a short table. The flag is set before the delayed disconnect, so that the
// disconnection leads to invokeFakePlay and not to a lost-connection notice.
void PhotonManager::onStartFakePlay() {
    mGameComp.showGamePlayScreen();
    mIsPlayingWithAi = true;
    ctx_.scheduler.invoke(lifetime_, "disconnectFormPhoton", 1.0 - kSlack, [this] { disconnectFormPhoton(); });
}

// Switching to Offline makes isMasterClient true for the local seat once the link is down. The
// player count is restored from MAX_PLAYERS, so the local game has the intended table size however
// many seats had arrived.
void PhotonManager::invokeFakePlay() {
    ctx_.GameConsts.PLAY_MODE = PlayMode::Offline;
    ctx_.GameConsts.NUM_OF_PLAYERS = MAX_PLAYERS;
    mGameComp.onPlay();
    mGameComp.hideOverlay();
}

// Seats are numbered from 1, so a table of three gets the ids 1, 2 and 3, with the local player at
// index YOU. The order matters: the seats are prepared, then the members placed, then names and
// avatars given, and the deal comes last.
void PhotonManager::createGameWithDummyPlayers() {
    mIsConnected = false;
    // Keeps the count between one seat and the most the table can hold, whatever NUM_OF_PLAYERS
    // says.
    const int count = std::clamp(ctx_.GameConsts.NUM_OF_PLAYERS, 1, GameScene::kMaxSeats);
    if (mGameComp.numSeats() != count) mGameComp.initPlayers();
    std::vector<TableMember> dummies;
    for (int i = 0; i < count; ++i) {
        dummies.push_back(TableMember{i + 1, i == GameScene::YOU, false});
        ++numOfFakePlayers;
    }
    mGameComp.updateJoinedDummyPlayers(dummies);
    // The local seat keeps its own profile; the computer seats get ordinary names and guest avatars.
    mGameComp.updateLocalPlayerProfile();
    for (int i = 1; i < count; ++i) {
        Player* p = mGameComp.seat(i);
        if (!p) continue;
        p->mIsAI = true;
        const char* name = kDummyNames[ctx_.random.range(0, kDummyNameCount - 1)];
        const int avatar = ctx_.random.range(0, 4);
        mGameComp.updateOtherPlayerInfo(p->mID, name, std::to_string(avatar), 100, "");
    }
    mNumOfActivePlayers = count;
    mGameComp.onDeal(false);
}

// The table is told first and the seat is dropped from the paused list. After that one path
// applies: an open rematch request, a wait for the next match, or, for the master of a connected
// game, whichever acknowledgement the departed seat may be holding up. The early returns keep
// these paths apart.
void PhotonManager::OnPlayerLeftRoom(const RoomSeat& seat) {
    // A countdown to the next hand goes on: that hand is dealt to the computer's seat.
    if (mIsDealing) {
        mGameComp.onPlayerLeftWhileDealing();
    } else if (!mGameComp.mIsGameOver) {
        --mNumOfActivePlayers;
        mGameComp.onPlayerDisconnected(seat.actorNumber);
    }
    std::erase(mPausedIDs, seat.actorNumber);
    showAbsentSeatsHand(seat.actorNumber);
    if (mIsRematchRequested) {
        // With nobody left to answer the rematch request, it is ended as declined by all.
        if (roomSeatCount() <= 1) {
            disconnectFormPhoton();
            mGameComp.onAllFriendsDeclinedChallenge();
            return;
        }
        if (link_.isMasterClient()) {
            if (!mPausedIDs.empty()) mPausedIDs.erase(mPausedIDs.begin());
            tryStartingReMatch();
        }
        return;
    }
    if (mIsWaitingforNewMatch) {
        dealIfNobodyToAsk();
        return;
    }
    if (!link_.isMasterClient() || !mIsConnected) return;
    if (!mIsDealing && mIsWaitingForDealACK) {
        setTurn();
    } else if (mIsWaitingForACK) {
        Player* current = mGameComp.seat(mGameComp.currentPosition());
        // If the departed seat held the turn, no move can come from it, so the turn is passed on
        // directly.
        if (current && current->mID == seat.actorNumber) {
            setNextPlayerTurn(seat.actorNumber);
        } else {
            // The departure stands for that seat's acknowledgement.
            if (turnAckFrom_.insert(seat.actorNumber).second) ++mTurnOverAck;
            invokeTurnOver();
        }
    }
}

// Stops the wait for opponents, which would otherwise go on counting outside the room and end in
// computer play.
void PhotonManager::OnLeftRoom() {
    ctx_.scheduler.cancelInvoke(lifetime_, "startWaitTimer");
}

// While rejoining, a failed attempt is just one step of that process: it goes back to rejoinStep,
// and neither the connection flag nor the table is touched.
void PhotonManager::OnFailedToConnect(RoomDisconnectCause cause) {
    if (rejoining_) {
        rejoinStep();
        return;
    }
    log("PhotonManager: could not connect to the room service (" + std::to_string(static_cast<int>(cause)) + ")");
    mIsConnected = false;
    if (mIsPlayingWithAi) {
        invokeFakePlay();
        return;
    }
    // A table that can never reach the service says so rather than wait on its overlay for good (a full
    // service included).
    mGameComp.onConnectionLost();
}

// The order of the tests decides what the player sees. A rejoin has first claim and leaves the
// state untouched; next comes the planned change to computer play; then a pause during a running
// hand, which has its own message. A disconnection this client asked for is left without a notice.
void PhotonManager::OnDisconnected(RoomDisconnectCause cause) {
    if (tryRejoinAfter(cause)) return;
    mIsConnected = false;
    ctx_.scheduler.cancelInvoke(lifetime_, "startWaitTimer");
    if (mIsPlayingWithAi) {
        invokeFakePlay();
        return;
    }
    if (!mGameComp.mIsGameOver && mGameComp.mWasPaused) {
        mGameComp.showTooMuchBackgroundTime();
        return;
    }
    if (cause != RoomDisconnectCause::ClientRequest) mGameComp.onConnectionLost();
}

void PhotonManager::disconnect() {
    if (!linkConnected()) return;
    link_.leaveRoom();
    link_.disconnect();
}

// Several callers schedule this a second ahead, and the link may be gone by then, so a missing
// link simply ends the call. The room and lobby are left only when the seat is in a room.
void PhotonManager::disconnectFormPhoton() {
    if (!linkConnected()) return;
    if (link_.inRoom()) {
        link_.leaveRoom();
        link_.leaveLobby();
    }
    link_.disconnect();
}

// Unlike the two methods above, this one does not test the link first and does not leave the room
// explicitly.
void PhotonManager::DisconnectFromPhoton() {
    link_.leaveLobby();
    link_.disconnect();
}

// A repeated report of the same state is ignored; otherwise a second pause report would overwrite
// the time at which the absence began.
void PhotonManager::OnApplicationPause(bool isPaused) {
    if (isPaused == pausedNow_) return;
    pausedNow_ = isPaused;
    if (isPaused) {
        timeBeorePause = ctx_.scheduler.wallNow();
        // The pause report leaves before the application sleeps.
        if (link_.isConnectedAndReady()) link_.flush();
        return;
    }
    timeAfterPause = ctx_.scheduler.wallNow();
    const auto away = std::chrono::duration_cast<std::chrono::seconds>(timeAfterPause - timeBeorePause).count();
    // Only whole seconds are taken off: with 15 left, an absence of 6.9 s leaves 9. A longer
    // absence can take the timer below zero, so code reading it must not rely on meeting exactly
    // zero.
    mNewGameTimer -= static_cast<int>(away);
}

// Lists the seats in the service's order. A seat counts as a real player unless its isRealPlayer
// property is a bool set to false, so a seat whose properties are missing is treated as real.
std::vector<TableMember> PhotonManager::tableMembers() const {
    std::vector<TableMember> members;
    const int self = link_.localActorNumber();
    for (const RoomSeat& s : link_.seats()) {
        bool real = true;
        auto it = s.properties.find("isRealPlayer");
        if (it != s.properties.end())
            if (const bool* b = std::get_if<bool>(&it->second)) real = *b;
        members.push_back(TableMember{s.actorNumber, s.actorNumber == self || s.isLocal, real});
    }
    return members;
}

}  // namespace gr
