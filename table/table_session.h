// What the table needs from the session controller of its room: sending the game messages, whether the
// session is connected and this seat is the master, the countdown to the next hand, leaving the room. The
// session controller implements it; an offline table uses OfflineSession, which is never connected and runs
// the countdown and the next hand itself.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/event.h"
#include "platform/lifetime.h"

namespace gr {

class GameScene;
class ClientContext;

// A member of the room as the table binds it to a seat.
struct TableMember {
    int actorNumber = 0;
    bool isLocal = false;
    bool isRealPlayer = true;  // the member property "isRealPlayer"; false for a placeholder member
};

class TableSession {
public:
    virtual ~TableSession() = default;

    // The room service connection is up and the table is in a room.
    virtual bool isConnected() const = 0;
    virtual bool isMasterClient() const = 0;
    // The actor number of the room's master, when in a room.
    virtual std::optional<int> masterActorNumber() const = 0;
    // The table plays with computer seats (placeholder members, or the fallback after a seat left).
    virtual bool isPlayingWithAi() const = 0;
    virtual void setPlayingWithAi(bool value) = 0;

    // Connect and find or create a room for the table's play mode.
    virtual void init() = 0;

    // Game messages (each a no-op while not connected).
    virtual void broadcastProfile(int playerID, const std::string& name, const std::string& avatarUrl,
                                  int betAmount, const std::string& playfabID) = 0;
    virtual void onAddNewCard(int playerID, const std::string& card, int fromWhere) = 0;
    virtual void onCardDiscardedByPlayer(int playerID, const std::string& card, bool isKnocked) = 0;
    virtual void onPassByPlayer(int playerID) = 0;
    virtual void onKnockByOtherPlayer(int playerID) = 0;
    virtual void ackTurnOver() = 0;
    virtual void onDealComplete() = 0;
    virtual void notifyGameOver() = 0;
    virtual void shareCardsOnGameOver(const std::string& meldStr, bool isGin, bool isBigGin) = 0;
    virtual void onTimeOut(int playerID) = 0;
    virtual void askRemTimeFromMaster(int playerID) = 0;
    virtual void onPlayerPause(int playerID, bool isPaused) = 0;

    // Session state the table sets.
    virtual void setDealing(bool value) = 0;            // mIsDealing
    virtual void setWaitingForDealACK(bool value) = 0;  // mIsWaitingForDealACK
    virtual void setRematchRequested(bool value) = 0;   // mIsRematchRequested
    virtual void setGameRunning(bool value) = 0;        // the session's game is running
    virtual void resetNewGameTimer() = 0;               // mNewGameTimer = NEW_MATCH_INTERVAL

    // The countdown to the next hand (onPhotonNewGameEvent: seconds left, 15 down to 1), then the next hand.
    virtual void startNewGameNotice() = 0;
    virtual Event<int>& onPhotonNewGameEvent() = 0;

    // Rematch and next match.
    virtual void acceptRematchReq() = 0;
    virtual void declineRematchReq(const std::string& playerName, int toPlayerID) = 0;
    virtual void onNewMatch() = 0;
    virtual void onRematch(const std::string& playerName) = 0;

    // Leaving the room service.
    virtual void disconnectFormPhoton() = 0;
    virtual void disconnect() = 0;
};

// A session that sends nothing: every game message and the state the table hands it are dropped. The
// offline session and the tests' sessions build on it and override what they act on.
class MessageDroppingSession : public TableSession {
public:
    void init() override {}

    void broadcastProfile(int, const std::string&, const std::string&, int, const std::string&) override {}
    void onAddNewCard(int, const std::string&, int) override {}
    void onCardDiscardedByPlayer(int, const std::string&, bool) override {}
    void onPassByPlayer(int) override {}
    void onKnockByOtherPlayer(int) override {}
    void ackTurnOver() override {}
    void onDealComplete() override {}
    void notifyGameOver() override {}
    void shareCardsOnGameOver(const std::string&, bool, bool) override {}
    void onTimeOut(int) override {}
    void askRemTimeFromMaster(int) override {}
    void onPlayerPause(int, bool) override {}

    void setDealing(bool) override {}
    void setWaitingForDealACK(bool) override {}
    void setRematchRequested(bool) override {}
    void acceptRematchReq() override {}
    void declineRematchReq(const std::string&, int) override {}
};

// The session of a table without a room: never connected; the countdown and the next hand run on the
// client's scheduler, bound to this object.
class OfflineSession final : public MessageDroppingSession {
public:
    static constexpr int NEW_MATCH_INTERVAL = 15;

    OfflineSession(ClientContext& context, GameScene& table) : context_(context), table_(table) {}

    bool isConnected() const override { return false; }
    bool isMasterClient() const override { return true; }
    std::optional<int> masterActorNumber() const override { return std::nullopt; }
    bool isPlayingWithAi() const override { return mIsPlayingWithAi; }
    void setPlayingWithAi(bool value) override { mIsPlayingWithAi = value; }

    void setGameRunning(bool value) override { mGameRunning = value; }
    void resetNewGameTimer() override { mNewGameTimer = NEW_MATCH_INTERVAL; }

    // Raises the countdown once a second from 15 to 1, then clears the table and deals the next hand of
    // the match 1 s later.
    void startNewGameNotice() override;
    Event<int>& onPhotonNewGameEvent() override { return newGameEvent_; }

    // There is nobody to ask: a new game reloads the table.
    void onNewMatch() override;
    void onRematch(const std::string&) override { onNewMatch(); }
    void disconnectFormPhoton() override;
    void disconnect() override { disconnectFormPhoton(); }

    bool mIsPlayingWithAi = false;
    bool mGameRunning = false;
    bool mIsWaitingforNewMatch = false;
    int mNewGameTimer = NEW_MATCH_INTERVAL;
    int mDisconnects = 0;  // times the table asked to leave the (absent) room

private:
    void countdownStep();
    void startNewMatch();

    ClientContext& context_;
    GameScene& table_;
    Event<int> newGameEvent_;
    Lifetime lifetime_;
};

}  // namespace gr
