// The table controller: one game session at the table. It owns the seats, the deck and its card pictures,
// the discard pile, the turn timers and profile widgets, and runs the round (deal, first pick, turns, knock,
// end of hand), the local player's input on the hand, the computer's turns and the stakes. Its work is
// split by concern: setup (game_scene_setup.cpp), seats and profiles (game_scene_seats.cpp), clearing
// (game_scene_clear.cpp), the round (game_scene_round.cpp), moves from other seats and rematches
// (game_scene_remote.cpp), hand input and layout (game_scene_hand.cpp), knock and end of hand
// (game_scene_end.cpp), timers and pause (game_scene_timers.cpp), stakes (game_scene_stakes.cpp) and the
// computer (computer_turn.cpp). Everything it schedules belongs to its Lifetime, so nothing runs on a table
// that has been destroyed.
#pragma once

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/context.h"
#include "cards/computer_level.h"
#include "cards/deck.h"
#include "cards/player.h"
#include "cards/scoring.h"
#include "platform/routine.h"
#include "platform/scene/node.h"
#include "table/card_node.h"
#include "table/draggable.h"
#include "table/profile.h"
#include "table/result_panel_host.h"
#include "table/table_ports.h"
#include "table/table_session.h"
#include "table/table_move.h"
#include "table/table_view.h"
#include "table/timer.h"

namespace gr {

// The outside layers a table is made with; all are borrowed and must outlive it.
struct TableServices {
    ClientContext& context;
    Node& parent;  // the scene layer the table builds its nodes under
    TableDialogs& dialogs;
    TableHud& hud;
    TableAds& ads;
    TableBackend* backend = nullptr;  // none while the build plays without the game backend
};

// Where the round stands, for tests and the scripted player.
enum class TablePhase { Cleared, Dealing, FirstPick, Turns, RoundOver };

class GameScene final : public ResultPanelHost {
public:
    static constexpr int YOU = 0;
    static constexpr int LEFT = 1;
    static constexpr int RIGHT = 2;
    static constexpr int NUM_OF_CARDS = 10;
    static constexpr float CARD_DISTANCE = 60;
    static constexpr float kSelectLift = 16.5f;
    static constexpr int kMaxSeats = 3;
    // The large-card layout's scales of the local hand and of the stock and discard pile.
    static constexpr float kLargeHandScale = 1.3f;
    static constexpr float kLargePileScale = 1.2f;

    explicit GameScene(const TableServices& services);
    GameScene(const GameScene&) = delete;
    GameScene& operator=(const GameScene&) = delete;
    ~GameScene() override;

    // The session controller of the table's room; none (or nullptr) uses the table's own OfflineSession.
    void setSession(TableSession* session);
    TableSession& session() const { return *mPhotonMgr; }
    OfflineSession& offlineSession() const { return *offlineSession_; }
    void setResultPanel(ResultPanel* panel);
    const Lifetime& lifetime() const { return lifetime_; }

    // ---- Setup and seats
    // The table scene became active: background choice, then beginGame().
    void start();
    void beginGame();
    void onPlay();
    void initPhoton();
    void getFriendList();
    void initPlayers();
    void updateJoinedPlayers(const std::vector<TableMember>& members, bool isSort);
    void updateJoinedDummyPlayers(const std::vector<TableMember>& members);
    void updateLocalPlayerProfile();
    void invokeProfileDelayed();
    void updateOtherPlayerInfo(int playerID, const std::string& name, const std::string& avatarUrl,
                               int betAmount, const std::string& playfabid);
    bool isFriendAlready(const std::string& playfabId) const;
    void updateProfiles();
    void onPrepareForPlay();
    void showProgressOverlay(const std::string& msg);
    void hideOverlay();
    void showGamePlayScreen();
    void resetForNewRound();
    void resetForReMatch();
    void resetResultScreen();
    void destroyCards(const CardList& cards);
    void hideGameSceneElements();
    void onJoinPrivateRoomFalied();
    // The local seat created a private table: the waiting overlay shows the code to read to friends.
    void onPrivateRoomCreated(const std::string& roomCode);
    void quitToMainMenu() { hud_.QuitToMainMenu(); }
    // tag: the integer text of the seat-count toggle.
    void onNumOfPlayersSelected(bool isOn, const std::string& tag);
    const std::vector<std::string>& getShuffledDeck() const { return mCardsDeck.mDeck; }
    void addPlayerToBet(PlayerToBet bet) { mPlayersToBetList.push_back(bet); }
    void TriggerPlayGameAchievements();

    // ---- Round flow
    void onDeal(bool isNextMatch);
    void invokeDeal();
    void dealCards(double delay);
    void dealCard(int position, Card* card);
    void dealToPlayer(int position, Card* card, double duration, bool showCard, bool wasPaused);
    void openACard();
    void broadcastDealComplete();
    void invokeSetTurn();
    void setTurn(int playerID);
    void onPass();
    void onPassByOppnt();
    void onCardDiscardComplete(Card* card, int position);
    void onTurnOver();
    // Refused (false, nothing dealt) when the order is not one pack.
    bool updateDeck(const std::vector<std::string>& cards);
    void onAddNewCardToPlayer(int playerID, const std::string& card, int fromWhere);
    void dropACard(int playerID, const std::string& card, bool isOppntKnocked);
    void onNewGame();
    void InvokeReload();
    void onRematchRequested();
    void showFriendsChallenge(int fromPlayerID, const std::string& fromName);
    void onAllFriendsDeclinedChallenge();
    // The discard of a seat not touched by hand: the card leaves p's hand and flies to the pile face up.
    void discardCard(Player& p, Card* cardToDrop, bool wasPaused, bool isSort);
    void sort(int position);

    // ---- Hand input (also the scripted player's and the tests' entry points)
    void onCardTap(Card* card);
    void onDeckTap();
    void onDiscardPileTap();
    void onKnock();
    // A whole drag of a hand card so that it lands at index of the hand, as a finger would do it.
    void dragCardToIndex(Card* card, int index);
    // The three steps of a drag; x is the card's position in the hand holder's units.
    void beginDrag(Card* card);
    void dragTo(Card* card, float x);
    void endDrag(Card* card);
    void onBeginDrag(Card* card);
    void onCardBeingDragged(Card* card);
    void onCardDragComplete(Card* card);
    void handleDraggingCard();
    bool selectCard(Card* card);
    void deselectSelectedCard();
    void deselectAllCards();
    void showDeckGlowAnimation(bool val);
    void showDiscardPileGlowAnimation(bool val);
    void delayedUpdateKncokSum();
    void reAlignCards();
    void sortAndSwapCardPositions();
    void reAlignPlayerCards();
    // x of hand slot i: 60 + 60 i.
    static float handSlotX(int index) {
        return CARD_DISTANCE + 60 + CARD_DISTANCE * static_cast<float>(index - 1);
    }

    // ---- Knock and the end of a hand
    void invokeDiscardOnKnock();
    Card* discardCardOnKnock(Player& knocker);
    void invokeGameover();
    void onKnockByPlayer(int playerID);
    void invokePostKnock();
    void showKnockSum(bool state);
    bool isAnyoneKnocked() const;
    void onOfflineGameOver();
    void onGameCompleted();
    void onGameOver(const std::string& playerCards, bool isOppntGin, bool isOppntBigGin);
    void showResultScreen();
    void updateWinAchievements();

    // ---- Timers, pause and lost seats
    void startTimer(int position);
    void startTimer(int position, double time);
    void stopTimerForOthers(int position);
    void stopTimers();
    void onPlayTimeOut(int position);
    void delayedTimeout(Player& seat);
    void onTimeoutByOtherPlayer(int playerID);
    void onMyTimeout();
    void OnApplicationPause(bool isPaused);
    void showTooMuchBackgroundTime();
    void onConnectionLost();
    void onPlayerDisconnected(int playerID);

    // ---- Stakes
    int getCollectiveBetAmount() const;
    void invokeUpdateBetAmount();
    void onPlayerLeftWhileDealing();
    // The minimum balance for mode: the stored stake of online or friends tables, else 100; also fixes
    // PLAYER_BET_AMOUNT for the next table.
    int getMinimumCoinsReqToPlay(PlayMode mode);
    int onlineBetAmount() const;
    int PWFbetAmount() const;
    // The gameplay screen's retry (new game after a match).
    void RetryGame();
    // The free-coins offer when the balance is below the stake; its "no" goes to the menu.
    void showNoCoinsOffer(bool viaContinueToMenu);

    // ---- The computer
    // The level the computer plays at in a seat; every seat starts at the basic play, and an offline table
    // gives seat 1 the level kept in the preferences.
    void setComputerLevel(int position, ComputerLevel level);
    ComputerLevel computerLevel(int position) const;
    // What the computer of that seat remembers of the hand so far.
    const CardMemory& computerMemory(int position) const {
        return brains_[static_cast<size_t>(std::clamp(position, 0, kMaxSeats - 1))].memory();
    }
    // The deck style, card sizes and pace from the preferences; applied at construction and whenever the
    // settings change. Fast halves the table's waits and card moves, never the turn timers or the session's.
    void applyTableLook();
    double pace() const { return pace_; }
    const std::string& facePrefix() const { return facePrefix_; }
    // Every move made at the table, by any seat (the computer's memory and the match history listen).
    Event<const TableMove&>& onTableMove() { return tableMoveEvent_; }
    // Raised once a hand's points have been scored (after the result panel's calculatePoints).
    Event<>& onRoundScored() { return roundScoredEvent_; }
    // A replay: the table plays recorded moves for every seat; no computer turn starts, and no stake is
    // taken or paid.
    void setReplay(bool value) { replay_ = value; }
    bool isReplay() const { return replay_; }
    Routine playAI();
    Routine playAIToDiscardCard();
    double getRandomDelay();
    void startPlayAI();
    void startPlayAIToDiscardCard();

    // ---- ResultPanelHost
    ClientContext& context() override { return ctx_; }
    const Lifetime& hostLifetime() const override { return lifetime_; }
    std::span<Player* const> resultSeats() const override { return ctx_.GameManager.mPlayers; }
    int resultRound() const override { return mRound; }
    Node* cardNode(const Card& card) override { return gr::cardNode(card); }
    void destroyCard(Card* card) override;
    std::string avatarPicture(const Player& seat) const override;
    std::optional<LayOffs> makeLayOffs(Node* meldTarget) override;
    void calculatePoints() override;
    bool isGameOver() override;
    Player* getWinner() override;
    void updatePlayerStats(bool meWin) override;
    int totalCoins() const override;
    int minimumCoinsToPlay() override;
    Event<int>& newGameCountdownEvent() override { return mPhotonMgr->onPhotonNewGameEvent(); }
    // A replayed hand is the only one: no countdown to a next hand.
    void startNewGameNotice() override {
        if (!replay_) mPhotonMgr->startNewGameNotice();
    }
    void leaveRoom() override { mPhotonMgr->disconnectFormPhoton(); }
    void onNewGameButton() override { RetryGame(); }
    void onHomeButton() override { hud_.QuitToMainMenu(); }

    // ---- Read-only state
    TablePhase phase() const;
    Player* seat(int position) const;
    Player* seatById(int playerID) const;
    int numSeats() const { return static_cast<int>(mPlayers.size()); }
    // The match total of the seat at position (0 without that seat).
    int totalPoints(int position) const { return hasSeat(position) ? seat(position)->getTotalPoints() : 0; }
    Card* pileTop() const { return mDiscardPile.empty() ? nullptr : mDiscardPile.back(); }
    int stockCount() const { return mCardsDeck.getCount(); }
    bool isLocalTurn() const { return mIsMyTurn; }
    int currentPosition() const { return mPlayerIndex; }
    Profile& profile(int position) const { return *mPlayerProfiles[static_cast<size_t>(position)]; }
    Timer& timer(int position) const { return *mTimers[static_cast<size_t>(position)]; }
    TableView& view() { return view_; }
    const TableView& view() const { return view_; }
    // Whether the session is connected and the table plays over it (not a local table).
    bool isConnected() const { return mPhotonMgr->isConnected(); }
    bool isPlayingWithAi() const { return mPhotonMgr->isPlayingWithAi(); }
    // Seats handed to the computer after their player left or timed out, at a connected table.
    bool isPlayingWitAI() const;
    int handSerial() const { return handSerial_; }

    // ---- Table state
    Deck mCardsDeck;
    std::vector<std::unique_ptr<Player>> mPlayers;
    std::vector<std::optional<TableMember>> mPhotonPlayers;  // the room member bound to each position
    std::vector<std::unique_ptr<Profile>> mPlayerProfiles;
    std::vector<std::unique_ptr<Timer>> mTimers;
    TimerShared mTimerShared;
    CardList mDiscardPile;
    int mPlayerIndex = -1;
    int mRound = 0;
    int mPassCount = 0;
    bool mDealing = false;
    bool mIsMyTurn = false;
    bool mIsTimeout = false;
    bool mWasPaused = false;
    bool mIsGameOver = false;
    bool mCanTakeDiscardCard = false;
    double mExtraDelay = 0;
    std::vector<PlayerToBet> mPlayersToBetList;
    std::vector<FriendRecord> friends;
    Card* mDraggingCard = nullptr;
    bool isDragHandled = false;
    int newSiblingIndex = 0;
    int childCount = 0;
    bool isShowingRmatchDlg = false;
    TableSession* mPhotonMgr = nullptr;
    bool mStakeTaken = false;  // the stake of the running match has been taken
    bool mPotPaid = false;     // the pot of the running match has been paid
    int mRefunds = 0;          // refunds paid at this table (at most one)

private:
    Player& local() const { return *mPlayers[YOU]; }
    bool hasSeat(int position) const { return position >= 0 && position < numSeats(); }
    // Delayed calls by name, bound to the table; the tiny slack keeps frame rounding from adding a frame.
    void later(const char* name, double delay, std::function<void()> fn);
    void cancelLater(const char* name);
    std::string text(LKeys key) const { return ctx_.Game.GetLocTxt(key); }
    void refreshKnockSum();
    // Lays one bar under each meld of the local hand as its cards lie now (every frame, after the looks).
    void layMeldBars();
    void placeInHand(Card& card, int index, bool animate);
    // A card on its way into the local hand arrives at once (turned over, recorded) before another
    // move of the hand replaces its move, which would drop the arrival.
    void settleArrival(Card& card);
    // Every child of the hand holder stands at the layout place of its display index, glides ended.
    void settleHand();
    // The drag placeholder's position: at once, or gliding like the cards around it.
    void placePlaceholder(Vec2 slot, bool glide);
    Node& holder() const { return *view_.mPlayerCardTarget; }
    void discardACard(Card* card, bool wasPaused);
    void onLocalDealArrived(Card* card);
    void updateStockCounter();
    void hideTurnIndicators();
    void playKnockEffects();
    void endHand(const HandEnd& end);
    void wireTableInput();
    Routine dealRoutine();
    Routine sortAndSwapRoutine();
    Routine delayedTimeoutRoutine(int playerID);
    Routine computerThrow(int serial, Player* p, std::optional<int> rememberedTotal);
    void recordPass(Player& p);
    // Raises the move to the listeners and lets each computer seat remember it.
    void noteMove(TableMoveKind kind, int position, const Card* card, bool knocked = false);
    // A wait of the table at its pace.
    double paced(double seconds) const { return seconds * pace_; }
    ComputerBrain& brain(int position) { return brains_[static_cast<size_t>(std::clamp(position, 0, kMaxSeats - 1))]; }
    void discardSelected();

    ClientContext& ctx_;
    TableDialogs& dialogs_;
    TableHud& hud_;
    TableAds& ads_;
    TableBackend* backend_;
    Scheduler& scheduler_;
    CardMotion motion_;
    std::unique_ptr<OfflineSession> offlineSession_;
    ResultPanel* resultPanel_ = nullptr;
    LifetimeWatch resultPanelWatch_;
    TableView view_;
    int handSerial_ = 0;
    CardList arriving_;            // cards dealt into the local hand whose arrival has not run yet
    TweenHandle placeholderMove_;  // the drag placeholder's glide to its slot
    bool refundDialogShown_ = false;
    bool roundOver_ = false;     // the hand has ended (knock or dead hand), until the table is cleared
    bool turnsStarted_ = false;  // the first turn of the hand has begun  // raised whenever the table is
                                 // cleared: routines of an older hand stop
    std::array<ComputerBrain, kMaxSeats> brains_;
    double pace_ = 1.0;
    std::string facePrefix_ = "card/";
    Subscription lookChanged_;
    Event<const TableMove&> tableMoveEvent_;
    Event<> roundScoredEvent_;
    bool replay_ = false;
    DragEvents dragEvents_;
    Subscription timeOutSubscription_;
    Subscription dragSubscriptions_[3];
    Subscription lookUpdates_;
    // Declared last: destroyed first, so scheduled work sees the table gone before any part of it goes.
    Lifetime lifetime_;
};

}  // namespace gr
