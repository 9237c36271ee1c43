// The session controller of one online or private table: it connects the table to the room service, finds
// or creates its room (or a private room by its four-digit code), decides when a full table starts, falls
// back to a local game against computer seats when too few players arrive, carries every game message
// between the seats, and as the room's master gives the turns, rules on time-outs and starts the next hand
// and the rematch. The newest controller of a client is the one its GameManager names.
//
// Trust: the room server stamps each call with its sender. A master-only call is acted on only when it comes
// from the current master, a move only from the seat it names (or from the master for a computer-played
// seat) and only when that move is legal for that seat now; anything else is logged and dropped.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/context.h"
#include "platform/event.h"
#include "platform/lifetime.h"
#include "platform/room_service.h"
#include "table/game_scene.h"
#include "table/hud/hud_ports.h"
#include "table/table_session.h"

namespace gr {

// The build's session settings (the defaults are the game's own).
struct PhotonSettings {
    int TIME_OUT = 30;
    int NEW_MATCH_INTERVAL = 15;
    bool isTesting = true;
    std::string TEST_VERSION = "v4.1";
    // How long the master waits for an acknowledgement before the silent seat is ruled timed out; none:
    // the table's turn time.
    std::optional<double> ackWaitLimit;
};

class PhotonManager final : public TableSession, public HudSession {
public:
    static constexpr const char* LIVE_VERSION = "v2.0";
    static constexpr int kDummyNameCount = 17;
    static const char* const kDummyNames[kDummyNameCount];

    PhotonManager(ClientContext& context, GameScene& table, RoomService& link, PhotonSettings settings = {});
    PhotonManager(const PhotonManager&) = delete;
    PhotonManager& operator=(const PhotonManager&) = delete;
    ~PhotonManager() override;

    // ---- Room lifecycle
    void init() override;
    void initPhoton();
    bool isConnected() const override { return mIsConnected; }
    bool isMasterClient() const override;
    std::optional<int> masterActorNumber() const override;
    bool inRoom() const { return link_.inRoom(); }
    bool isPlayingWithAi() const override { return mIsPlayingWithAi; }
    void setPlayingWithAi(bool value) override { mIsPlayingWithAi = value; }
    void disconnect() override;
    void disconnectFormPhoton() override;
    void DisconnectFromPhoton() override;
    void startWaitTimer();
    void onWaitTimeOut();
    void createGameWithDummyPlayers();
    void invokeFakePlay();
    // The application going to the background and back: the countdown keeps wall-clock time.
    void OnApplicationPause(bool isPaused);
    // A private room code from the clock: its seconds and hundredths, "ssff".
    static std::string makeRoomCode(double secondsOfMinute);

    // ---- Game messages the table sends
    void broadcastProfile(int playerID, const std::string& name, const std::string& avatarUrl, int betAmount,
                          const std::string& playfabID) override;
    void onAddNewCard(int playerID, const std::string& card, int fromWhere) override;
    void onCardDiscardedByPlayer(int playerID, const std::string& card, bool isKnocked) override;
    void onPassByPlayer(int playerID) override;
    void onKnockByOtherPlayer(int playerID) override;
    void notifyGameOver() override;
    void shareCardsOnGameOver(const std::string& meldStr, bool isGin, bool isBigGin) override;
    void SendMessageToRoomChat(const std::string& sender, const std::string& message);
    void notifyFriendAdded(const std::string& localName, int actorNumber) override;

    // ---- Turn authority
    void onDealComplete() override;
    void ackTurnOver() override;
    void setTurn();
    int getNextPlayer(int id) const;
    void onTimeOut(int playerID) override;
    void askRemTimeFromMaster(int playerID) override;
    void onPlayerPause(int playerID, bool isPaused) override;

    void setDealing(bool value) override { mIsDealing = value; }
    void setWaitingForDealACK(bool value) override { mIsWaitingForDealACK = value; }
    void setRematchRequested(bool value) override { mIsRematchRequested = value; }
    void setGameRunning(bool value) override { gameRunning_ = value; }
    void resetNewGameTimer() override { mNewGameTimer = settings_.NEW_MATCH_INTERVAL; }

    // ---- Next hand and rematch
    void startNewGameNotice() override;
    void startNewMatch();
    Event<int>& onPhotonNewGameEvent() override { return newGameEvent_; }
    Event<int>& onPhotonPingBroadcastEvent() override { return pingEvent_; }
    void acceptRematchReq() override;
    void declineRematchReq(const std::string& playerName, int toPlayerID) override;
    void onNewMatch() override;
    void onRematch(const std::string& playerName) override;
    void tryStartingReMatch();

    // Raised for a seat that enters the room with a profile (name, account id, avatar index): the invite
    // panel's list.
    Event<const std::string&, const std::string&, int>& onPlayerJoinedEvent() { return joinedEvent_; }
    // Raised when the local seat has created its private room, with the code.
    Event<const std::string&>& onPrivateRoomCreatedEvent() { return roomCreatedEvent_; }
    // Raised for every call acted on (sender, call), own copies included; the transcripts read it.
    Event<int, const RemoteCall&>& onCallAcceptedEvent() { return acceptedEvent_; }
    // Raised for every call this seat sends (method, arguments, target, target seat), before its own copy
    // runs.
    Event<const std::string&, const std::vector<RoomValue>&, RoomTarget, int>& onCallSentEvent() { return sentEvent_; }
    // Calls dropped as unknown, malformed, from the wrong sender or not legal now.
    int droppedCalls() const { return droppedCalls_; }
    // Times a silent seat was ruled timed out by the bounded acknowledgement wait.
    int silentSeatsRuled() const { return silentSeatsRuled_; }
    const PhotonSettings& settings() const { return settings_; }

    // ---- Session state (names as the game's other parts read them)
    int MAX_PLAYERS = 3;
    int mTimer = 0;
    int mNewGameTimer = 15;
    std::string mRoomCode;
    bool mIsConnected = false;
    bool mIsPlayingWithAi = false;
    bool mIsTimeout = false;
    int mNumOfActivePlayers = 0;
    int numOfFakePlayers = 0;
    std::vector<int> mPausedIDs;
    WallTime timeBeorePause{};
    WallTime timeAfterPause{};
    int mDealAck = 0;
    int mCardCreatedAck = 0;
    int mTurnOverAck = 0;
    bool mIsDealing = false;
    bool mIsWaitingForDealACK = false;
    bool mIsWaitingForACK = false;
    int nextPlayer = 0;
    bool mIsWaitingforNewMatch = false;
    bool mIsRematchRequested = false;
    int mRematchReqAccCount = 0;
    int mRematchReqDecCount = 0;
    bool mIsPlayAgainSentToAll = false;

private:
    // The room service's events
    void subscribeToRoom();
    void OnConnectedToMaster();
    void OnJoinedLobby();
    void OnJoinedRoom();
    void OnJoinRandomFailed();
    void OnJoinRoomFailed();
    void OnCreateRoomFailed();
    void OnPlayerEnteredRoom(const RoomSeat& seat);
    void OnPlayerLeftRoom(const RoomSeat& seat);
    void OnLeftRoom();
    void OnFailedToConnect(RoomDisconnectCause cause);
    void OnDisconnected(RoomDisconnectCause cause);

    using Target = RoomTarget;
    // Sends a call; the room service runs the sender's own copy (All, Master by the master, a call to
    // itself) inside the send, through receive().
    void rpc(const char* method, std::vector<RoomValue> args, Target target, int actor = 0);
    bool linkConnected() const;
    void setSurvivalTime(double seconds);
    // Checks a call and acts on it; own copies come here too.
    void receive(int sender, const RemoteCall& call);
    bool senderMayMove(int sender, const RemoteCall& call, std::string& why) const;
    // The name of the seat an actor sits in (the local player's own name for the local seat); empty: none.
    std::string seatName(int actor) const;
    void drop(int sender, const RemoteCall& call, const std::string& why);
    void dispatch(int sender, const RemoteCall& call);

    // Receivers
    void onPublishBetAmount(int betAmount, int playerID);
    void onWaitTimeOver();
    void onStartFakePlay();
    void setDeck(const std::vector<std::string>& cards);
    void dealACK(int sender);
    void setNextPlayerTurn(int playerID);
    void onAckTurnOver(int playerID);
    void invokeTurnOver();
    int turnOverCount() const;
    void stopTimer(int playerID);
    void getRemainingTime(int playerID);
    void onRecvRemaininTime(float time, int curPlayerId, int timeOutCount);
    void onOtherPlayerPaused(int playerID, bool isPaused);
    void onRequestOthersForRematch(int fromPlayerId, const std::string& playerName);
    void onAcceptRematchReq();
    void onDeclineRematchReq();
    void isOpponentActive();
    void onOpponentActive();
    void onStartNextRound();
    void setDeckForNextRound(const std::vector<std::string>& cards);
    void stopOwnCountdown();
    void dealIfNobodyToAsk();

    void chooseRoom();
    void createRoom(const std::string& name, bool isPrivate);
    void resetMatchState();
    void countdownStep();
    int getPlayersMaxID() const;
    int getNumOfInActivePlayers() const;
    std::vector<TableMember> tableMembers() const;
    int roomSeatCount() const { return static_cast<int>(link_.seats().size()); }
    std::string text(LKeys key) const { return ctx_.Game.GetLocTxt(key); }
    void log(const std::string& line) const { ctx_.Game.Log(line); }
    // The bounded acknowledgement wait: seats still silent when it ends are ruled timed out.
    void armAckWatchdog();
    void takeOverAsMaster();
    void onAckWatchdog();
    double ackWaitLimit() const;

    // Rejoin (photon_rejoin.cpp): this seat's broken connection, the room's kept seats of others, and the
    // master's hand-back of a returned seat with the table's state at the next turn's start.
    void subscribeToRejoin();
    bool tryRejoinAfter(RoomDisconnectCause cause);
    void rejoinStep();
    void giveUpRejoin();
    void onRejoined();
    void onSeatAway(int actor);
    void onSeatReturned(int actor);
    void handBackReturnedSeats();
    // Master: a seat the computer plays for an absent player gives no deal acknowledgement; it counts as given.
    void countAbsentDealAcks();
    void showAbsentSeatsHand(int actor);
    bool othersAllAbsent() const;
    bool holdWhileRejoining(const RemoteCall& call) const;
    void onTableState(int sender, const RemoteCall& call);
    void onSeatHandedBack(int actor);

    ClientContext& ctx_;
    GameScene& mGameComp;
    RoomService& link_;
    PhotonSettings settings_;
    Event<int> newGameEvent_;
    Event<int> pingEvent_;
    Event<const std::string&, const std::string&, int> joinedEvent_;
    Event<const std::string&> roomCreatedEvent_;
    Event<int, const RemoteCall&> acceptedEvent_;
    Event<const std::string&, const std::vector<RoomValue>&, RoomTarget, int> sentEvent_;
    std::set<int> dealAckFrom_;
    std::set<int> turnAckFrom_;
    std::set<std::string> loggedDrops_;
    int droppedCalls_ = 0;
    int silentSeatsRuled_ = 0;
    bool gameRunning_ = false;
    bool roundEndAnnounced_ = false;
    std::set<int> meldsReceived_;
    bool nextRoundStarted_ = false;
    bool pausedNow_ = false;
    bool maxUsersReached_ = false;
    bool rejoining_ = false;        // this seat's connection broke mid-match; it is trying to come back
    bool awaitingState_ = false;    // back in the room, waiting for the master's table state
    double rejoinDeadline_ = 0;
    std::set<int> returnedSeats_;   // master: seats back from a broken connection, to hand back
    bool ownDealAcked_ = false;     // this seat's deal finished in this hand
    // Room creations refused in a row (a name already taken); after kCreateRoomAttempts the table gives up.
    static constexpr int kCreateRoomAttempts = 5;
    int createRoomFailures_ = 0;
    Subscription flushUpdates_;
    // Declared last: scheduled calls stop before the rest goes.
    Lifetime lifetime_;
};

}  // namespace gr
