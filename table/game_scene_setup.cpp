// The table's setup: construction of its nodes and widgets, the start by play mode, the seats and their
// profiles, binding room members to seats, and clearing the table between hands and matches.
#include <algorithm>
#include <charconv>
#include <set>

#include "table/game_scene.h"
#include "ui/art/card_art.h"

namespace gr {

namespace {
// Builds the table once in the constructor, then starts a game by play mode. Offline, onPlay
// clears leftovers, makes the seats and deals at once; in the other modes initPhoton shows a
// progress message and hands over to the session. Sessions, timers, drags and taps reach the scene
// through callbacks that capture it, so the order of construction and teardown matters. mPhotonMgr
// is the current session and falls back to the offline one, which lets the other methods call it
// without a null check. Seats, profile widgets and timers are matched by position.
constexpr double kSlack = 1e-4;

// Accepts the text only if from_chars consumes all of it: "3" gives 3, while "", "3a", " 3", "+3"
// and a number too big for int give nullopt.
std::optional<int> parseInt(const std::string& textValue) {
    int value = 0;
    const char* first = textValue.data();
    const char* last = first + textValue.size();
    auto [ptr, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || ptr != last) return std::nullopt;
    return value;
}

// Profile places: the local seat bottom left, the opponent top, a third seat at the right.
constexpr Vec2 kProfilePlaces[GameScene::kMaxSeats] = {{120, 110}, {440, 640}, {1180, 560}};
constexpr Vec2 kAcrossBetPlace{100, -10};
}  // namespace

GameScene::GameScene(const TableServices& services)
    : mCardsDeck(services.context.random.uniformInt()),
      ctx_(services.context),
      dialogs_(services.dialogs),
      hud_(services.hud),
      ads_(services.ads),
      backend_(services.backend),
      scheduler_(services.context.scheduler),
      motion_(services.context.scheduler) {
    // Comes first because the profile widgets, the card nodes and the input handlers below hang on
    // nodes of this view.
    view_.build(services.parent);
    for (int i = 0; i < kMaxSeats; ++i) {
        Node& widget = view_.mProfileCanvas->createChild("Profile" + std::to_string(i));
        widget.setPosition(kProfilePlaces[i]);
        mPlayerProfiles.push_back(std::make_unique<Profile>(scheduler_, widget, i != YOU));
        // The seat across sits just under the top bar: its stake goes beside the picture, not above it
        // over the bar's ping.
        if (i == LEFT)
            if (Node* bet = widget.findDescendant("mBetAmountFrame")) bet->setPosition(kAcrossBetPlace);
        // Widgets are made for the full kMaxSeats but stay hidden until a seat's profile is shown,
        // so a smaller table leaves the spare ones out of sight.
        widget.setActive(false);
        Node& ring = widget.createChild("Timer");
        ring.setSize({120, 8});
        ring.setPosition({0, -90});
        ring.setContent(RectangleContent{Color::rgb(0x33cc33), 0});
        // The timers report through the shared mTimerShared, and the position given here tells
        // onPlayTimeOut whose time ran out.
        mTimers.push_back(std::make_unique<Timer>(scheduler_, mTimerShared, ring, i));
    }
    // Set before createDeck so that the factory is in place when the cards are made.
    mCardsDeck.setViewFactory([this](Card& card) -> std::unique_ptr<CardView> {
        Node& node = view_.mCardsLayer->createChild("Card " + card.mCardStr);
        node.setPosition(view_.mDeckStack->position());
        node.setSize(kCardSize);
        node.setContent(PictureContent{kCardBackPicture, kCardBackPicture, Color::white()});
        node.setRaycastTarget(true);
        // The tap handler keeps this pointer, so a card must not go away while its node can still
        // be tapped.
        Card* c = &card;
        node.pointer.onTap = [this, c](const PointerEvent&) { onCardTap(c); };
        node.addComponent<Draggable>(card, dragEvents_);
        return std::make_unique<CardNodeView>(node);
    });
    mCardsDeck.createDeck();
    offlineSession_ = std::make_unique<OfflineSession>(ctx_, *this);
    mPhotonMgr = offlineSession_.get();
    // The table hears its timers and the hand's drags while it is shown.
    view_.root->setOnEnable([this] {
        // Held as subscriptions so that the disable handler can drop them; enabling the table
        // again subscribes afresh.
        timeOutSubscription_ =
            mTimerShared.onTimeOut.subscribe([this](int position) { onPlayTimeOut(position); });
        dragSubscriptions_[0] = dragEvents_.onDragBegin.subscribe([this](Card* c) { beginDrag(c); });
        dragSubscriptions_[1] = dragEvents_.onCardDrag.subscribe([this](Card* c) {
            // Movement counts only for the card whose drag is current, and stops counting once
            // that drag has been handled.
            if (mDraggingCard == c && !isDragHandled) onCardBeingDragged(c);
        });
        dragSubscriptions_[2] = dragEvents_.onDragComplete.subscribe([this](Card* c) { endDrag(c); });
    });
    view_.root->setOnDisable([this] {
        timeOutSubscription_.reset();
        for (auto& sub : dragSubscriptions_) sub.reset();
    });
    // Card pictures follow the rules core's face and tint fields.
    lookUpdates_ = scheduler_.onUpdate(lifetime_, UpdateOrder::Late, [this](double) {
        // Looks are refreshed on each late update, so code that changes a card's face or tint, or
        // the face prefix, need not notify the view.
        for (const auto& card : mCardsDeck.madeCards()) applyCardLook(*card, facePrefix_);
        layMeldBars();
    });
    // Called once directly because the subscription below only reports later changes.
    applyTableLook();
    lookChanged_ = ctx_.PlayerPreference.OnTableLookChangedEvent.subscribe([this] { applyTableLook(); });
    wireTableInput();
}

GameScene::~GameScene() {
    if (view_.root) {
        // Both handlers capture this scene, so they are emptied before the root is destroyed and
        // cannot run during teardown.
        view_.root->setOnEnable({});
        view_.root->setOnDisable({});
    }
    // Another scene may have registered itself meanwhile; its registration and seat list must then
    // be left alone.
    if (ctx_.GameManager.mGameComp == this) {
        ctx_.GameManager.mGameComp = nullptr;
        ctx_.GameManager.mPlayers.clear();
    }
    // The cards go while their nodes' parents still exist; the root is destroyed after them.
    mCardsDeck.clearCards();
    if (view_.root) view_.root->destroy();
}

void GameScene::wireTableInput() {
    view_.mDeckStack->pointer.onTap = [this](const PointerEvent&) { onDeckTap(); };
    view_.mDiscardTarget->pointer.onTap = [this](const PointerEvent&) { onDiscardPileTap(); };
    view_.mPassButton->pointer.onTap = [this](const PointerEvent&) { onPass(); };
    view_.mKnockButton->pointer.onTap = [this](const PointerEvent&) { onKnock(); };
}

void GameScene::setSession(TableSession* session) {
    // A null session means going back to the offline one, so the pointer is not left empty.
    mPhotonMgr = session ? session : offlineSession_.get();
}

void GameScene::setResultPanel(ResultPanel* panel) {
    resultPanel_ = panel;
    // The watch follows the panel's own lifetime, which the scene does not control. Without a
    // panel it is a default watch.
    resultPanelWatch_ = panel ? panel->panelLifetime().watch() : LifetimeWatch();
}

void GameScene::later(const char* name, double delay, std::function<void()> fn) {
    // The slack makes a step fire just ahead of its nominal time: a paced delay of 0.5 becomes
    // 0.4999. A zero delay would turn negative, hence the floor at 0.
    scheduler_.invoke(lifetime_, name, std::max(0.0, paced(delay) - kSlack), std::move(fn));
}

void GameScene::applyTableLook() {
    const PlayerPreference& prefs = ctx_.PlayerPreference;
    const bool large = prefs.largeCards();
    pace_ = prefs.animationSpeed() == AnimationSpeed::Fast ? 0.5 : 1.0;
    // Pace and face prefix are kept both here and in motion_, so a change has to reach both or
    // moving cards would differ from resting ones.
    motion_.setPace(pace_);
    facePrefix_ = std::string(cardFacePrefix({prefs.fourColourDeck(), large}));
    motion_.setFacePrefix(facePrefix_);
    // Large cards: the hand, the stock and the pile grow; the hand keeps its overlap, so its spacing grows
    // with the faces, and it moves left and up so eleven cards still fit the width.
    const float hand = large ? kLargeHandScale : 1.0f;
    const float piles = large ? kLargePileScale : 1.0f;
    view_.mPlayerTarget->setScale({hand, hand});
    view_.mPlayerTarget->setPosition(large ? Vec2{165, 130} : Vec2{250, 110});
    view_.mDeckStack->setScale({piles, piles});
    view_.mDiscardTarget->setScale({piles, piles});
}

void GameScene::cancelLater(const char* name) {
    scheduler_.cancelInvoke(lifetime_, name);
}

Player* GameScene::seat(int position) const {
    return hasSeat(position) ? mPlayers[static_cast<size_t>(position)].get() : nullptr;
}

// Searches by id, not position. The two agree after initPlayers, but updateJoinedPlayers replaces
// ids with actor numbers, so a position must not be passed here. Gives null if no seat matches.
Player* GameScene::seatById(int playerID) const {
    for (const auto& p : mPlayers)
        if (p->mID == playerID) return p.get();
    return nullptr;
}

void GameScene::start() {
    if (ctx_.GameSkins.currentSkinIndex() == 2) {
        const int index = ctx_.random.range(0, 3);
        view_.mBgImage->picture()->picture = "table/bg" + std::to_string(index);
    }
    beginGame();
}

void GameScene::beginGame() {
    onPlay();
}

void GameScene::onPlay() {
    if (ctx_.GameConsts.PLAY_MODE == PlayMode::Offline) {
        // A room game that turns local may be in the middle of a hand: its cards go, and the fresh seats
        // start a new match of their own.
        if (mDealing || !mCardsDeck.madeCards().empty()) resetForNewRound();
        // Lets invokeUpdateBetAmount take the stake for the new match, which also reopens the pot
        // for payment.
        mStakeTaken = false;
        mPlayerIndex = 0;
        initPlayers();
        // The computer plays offline at the chosen level; a room game turned local keeps the basic play.
        setComputerLevel(LEFT, mPhotonMgr->isPlayingWithAi() ? ComputerLevel::Basic
                                                             : ctx_.PlayerPreference.computerLevel());
        onDeal(false);
        return;
    }
    initPhoton();
}

void GameScene::initPhoton() {
    getFriendList();
    const GameConsts& consts = ctx_.GameConsts;
    if (consts.PLAY_MODE == PlayMode::Online)
        showProgressOverlay(text(LKeys::WAITINGFOROTHERS));
    else if (consts.PVT_TABLE_MODE == PvtTableMode::Create)
        showProgressOverlay(text(LKeys::CREATINGROOM));
    else
        showProgressOverlay(text(LKeys::JOININGROOM));
    // The overlay goes up before this call so that a later message, such as the room code from
    // onPrivateRoomCreated, replaces it and not the reverse.
    mPhotonMgr->init();
}

void GameScene::getFriendList() {
    if (!backend_) return;
    LifetimeWatch watch = lifetime_.watch();
    backend_->getFriendList([this, watch](std::vector<FriendRecord> list) {
        // An empty answer keeps the friends already known.
        if (!watch.alive() || list.empty()) return;
        friends = std::move(list);
    });
}

void GameScene::initPlayers() {
    // The result panel's seat list must not outlive the seats.
    if (ctx_.GameManager.mGameComp == this) ctx_.GameManager.mPlayers.clear();
    mPlayers.clear();
    view_.mProfileCanvas->setActive(true);
    // The clamp guarantees a local seat and keeps i within the widgets and timers made in the
    // constructor: a setting of 0 gives one seat.
    const int count = std::clamp(ctx_.GameConsts.NUM_OF_PLAYERS, 1, kMaxSeats);
    const auto random = ctx_.random.uniformInt();
    const auto& avatars = ctx_.currentGameData().guestAvatars;
    for (int i = 0; i < count; ++i) {
        const int guestType = ctx_.random.range(0, 2);
        auto p = std::make_unique<Player>();
        p->mName = GameConsts::getGuestName(guestType, random);
        p->mGuestProfID = GameConsts::getGuestIcon(guestType, random, avatars);
        // Position, id and seat start out equal; the updateOtherPlayerInfo calls below rely on it
        // to find the seats by id.
        p->mPlayerPosition = p->mID = p->mSeatID = i;
        p->mIsActive = p->mIsConnected = true;
        if (i == YOU) {
            p->mBetAmount = ctx_.GameConsts.PLAYER_BET_AMOUNT;
        } else {
            p->mBetAmount = 100;
            p->mIsAI = true;
        }
        mPlayers.push_back(std::move(p));
        mTimers[static_cast<size_t>(i)]->isFakePlayer = mPhotonMgr->isPlayingWithAi();
    }
    // Drops members bound in an earlier game; a position stays empty until a join update fills it.
    mPhotonPlayers.assign(static_cast<size_t>(count), std::nullopt);
    // In a room game the names and stakes belong to real members, so the guest profiles made above
    // are not shown here.
    if (ctx_.GameConsts.PLAY_MODE != PlayMode::Offline) {
        view_.mKnockButton->setActive(false);
        return;
    }
    updateLocalPlayerProfile();
    for (int i = 1; i < count; ++i) {
        const Player& p = *mPlayers[static_cast<size_t>(i)];
        // The picture index travels as text, and the empty account id makes updateOtherPlayerInfo
        // hide the add-friend button.
        updateOtherPlayerInfo(p.mID, p.mName, std::to_string(p.mGuestProfID), p.mBetAmount, "");
    }
}

void GameScene::onPrepareForPlay() {
    dialogs_.closeDialog();
    hideOverlay();
}

void GameScene::showProgressOverlay(const std::string& msg) {
    TableView::setText(view_.mProgressText, msg);
    view_.mOverlayCanvas->setActive(true);
}

void GameScene::hideOverlay() {
    view_.mOverlayCanvas->setActive(false);
}

void GameScene::showGamePlayScreen() {
    if (hud_.currentScreen() != UIScreens::GameplayScreen) hud_.showScreen(UIScreens::GameplayScreen, {});
}

void GameScene::onJoinPrivateRoomFalied() {
    dialogs_.showOneButtonDialog(text(LKeys::ALERT), text(LKeys::JOINROOMFAILED), text(LKeys::OK),
                                 [this, watch = lifetime_.watch()](bool, bool) {
                                     // The player may answer after the scene is gone, and
                                     // everything below uses it.
                                     if (!watch.alive()) return;
                                     mPhotonMgr->disconnectFormPhoton();
                                     hud_.QuitToMainMenu();
                                 });
}

void GameScene::onPrivateRoomCreated(const std::string& roomCode) {
    showProgressOverlay(text(LKeys::SHAREROOMCODE) + "\n" + text(LKeys::ROOMCODE2) + " " + roomCode + "\n" +
                        text(LKeys::WAITINGFORFRND));
}

void GameScene::onNumOfPlayersSelected(bool isOn, const std::string& tag) {
    if (!isOn) return;
    const auto count = parseInt(tag);
    if (!count) {
        ctx_.Game.Log("onNumOfPlayersSelected: the toggle's tag is not a number", LogType::Warning);
        return;
    }
    ctx_.GameConsts.NUM_OF_PLAYERS = *count;
    // A tag of "0" chooses local play with three seats; a tag of "2" sets two seats and leaves the
    // play mode unchanged.
    if (ctx_.GameConsts.NUM_OF_PLAYERS == 0) {
        ctx_.GameConsts.PLAY_MODE = PlayMode::Offline;
        ctx_.GameConsts.NUM_OF_PLAYERS = 3;
    }
}

void GameScene::TriggerPlayGameAchievements() {
    ctx_.PlayerProfile.setGamesPlayed(ctx_.PlayerProfile.gamesPlayed() + 1);
    ctx_.PlayerProfile.UpdatePlayerXP(100, true);
    // Without a backend the game count and experience above still advance; only the achievements
    // are skipped.
    if (PlayerRecordBackend* backend = ctx_.PlayerProfile.backend())
        for (const char* id : {"play1game", "play25games", "play50games"})
            backend->IncrementAchievement(id, 1);
}

std::string GameScene::avatarPicture(const Player& p) const {
    return hasSeat(p.mSeatID) ? profile(p.mSeatID).avatar() : std::string();
}

TablePhase GameScene::phase() const {
    // Tested first so that a finished round is reported as such even if the turn flags are still
    // set.
    if (roundOver_) return TablePhase::RoundOver;
    if (!turnsStarted_) return mDealing ? TablePhase::Dealing : TablePhase::Cleared;
    // One seat still on its first pick is enough to hold the table in FirstPick; only positions
    // YOU through LEFT are looked at.
    for (int i = YOU; i <= LEFT && i < numSeats(); ++i)
        if (mPlayers[static_cast<size_t>(i)]->mIsFirstPick) return TablePhase::FirstPick;
    return TablePhase::Turns;
}

}  // namespace gr
