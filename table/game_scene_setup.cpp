// The table's setup: construction of its nodes and widgets, the start by play mode, the seats and their
// profiles, binding room members to seats, and clearing the table between hands and matches.
#include <algorithm>
#include <charconv>
#include <set>

#include "table/game_scene.h"

namespace gr {

namespace {
constexpr double kSlack = 1e-4;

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
    view_.build(services.parent);
    for (int i = 0; i < kMaxSeats; ++i) {
        Node& widget = view_.mProfileCanvas->createChild("Profile" + std::to_string(i));
        widget.setPosition(kProfilePlaces[i]);
        mPlayerProfiles.push_back(std::make_unique<Profile>(scheduler_, widget, i != YOU));
        widget.setActive(false);
        Node& ring = widget.createChild("Timer");
        ring.setSize({120, 8});
        ring.setPosition({0, -90});
        ring.setContent(RectangleContent{Color::rgb(0x33cc33), 0});
        mTimers.push_back(std::make_unique<Timer>(scheduler_, mTimerShared, ring, i));
    }
    mCardsDeck.setViewFactory([this](Card& card) -> std::unique_ptr<CardView> {
        Node& node = view_.mCardsLayer->createChild("Card " + card.mCardStr);
        node.setPosition(view_.mDeckStack->position());
        node.setSize(kCardSize);
        node.setContent(PictureContent{kCardBackPicture, kCardBackPicture, Color::white()});
        node.setRaycastTarget(true);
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
        timeOutSubscription_ =
            mTimerShared.onTimeOut.subscribe([this](int position) { onPlayTimeOut(position); });
        dragSubscriptions_[0] = dragEvents_.onDragBegin.subscribe([this](Card* c) { beginDrag(c); });
        dragSubscriptions_[1] = dragEvents_.onCardDrag.subscribe([this](Card* c) {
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
        for (const auto& card : mCardsDeck.madeCards()) applyCardLook(*card);
    });
    wireTableInput();
}

GameScene::~GameScene() {
    if (view_.root) {
        view_.root->setOnEnable({});
        view_.root->setOnDisable({});
    }
    if (ctx_.GameManager.mGameComp == this) {
        ctx_.GameManager.mGameComp = nullptr;
        ctx_.GameManager.mPlayers.clear();
    }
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
    mPhotonMgr = session ? session : offlineSession_.get();
}

void GameScene::setResultPanel(ResultPanel* panel) {
    resultPanel_ = panel;
    resultPanelWatch_ = panel ? panel->panelLifetime().watch() : LifetimeWatch();
}

void GameScene::later(const char* name, double delay, std::function<void()> fn) {
    scheduler_.invoke(lifetime_, name, std::max(0.0, delay - kSlack), std::move(fn));
}

void GameScene::cancelLater(const char* name) {
    scheduler_.cancelInvoke(lifetime_, name);
}

Player* GameScene::seat(int position) const {
    return hasSeat(position) ? mPlayers[static_cast<size_t>(position)].get() : nullptr;
}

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
        mPlayerIndex = 0;
        initPlayers();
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
    mPhotonMgr->init();
}

void GameScene::getFriendList() {
    if (!backend_) return;
    LifetimeWatch watch = lifetime_.watch();
    backend_->getFriendList([this, watch](std::vector<FriendRecord> list) {
        if (!watch.alive() || list.empty()) return;
        friends = std::move(list);
    });
}

void GameScene::initPlayers() {
    mPlayers.clear();
    view_.mProfileCanvas->setActive(true);
    const int count = std::clamp(ctx_.GameConsts.NUM_OF_PLAYERS, 1, kMaxSeats);
    const auto random = ctx_.random.uniformInt();
    const auto& avatars = ctx_.currentGameData().guestAvatars;
    for (int i = 0; i < count; ++i) {
        const int guestType = ctx_.random.range(0, 2);
        auto p = std::make_unique<Player>();
        p->mName = GameConsts::getGuestName(guestType, random);
        p->mGuestProfID = GameConsts::getGuestIcon(guestType, random, avatars);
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
    mPhotonPlayers.assign(static_cast<size_t>(count), std::nullopt);
    if (ctx_.GameConsts.PLAY_MODE != PlayMode::Offline) {
        view_.mKnockButton->setActive(false);
        return;
    }
    updateLocalPlayerProfile();
    for (int i = 1; i < count; ++i) {
        const Player& p = *mPlayers[static_cast<size_t>(i)];
        updateOtherPlayerInfo(p.mID, p.mName, std::to_string(p.mGuestProfID), p.mBetAmount, "");
    }
}

void GameScene::updateJoinedPlayers(const std::vector<TableMember>& members, bool isSort) {
    if (isShowingRmatchDlg) {
        onRematchRequested();
        showGamePlayScreen();
    }
    std::vector<TableMember> list = members;
    if (isSort)
        std::stable_sort(list.begin(), list.end(), [](const TableMember& a, const TableMember& b) {
            return PlayerSort(a.actorNumber, b.actorNumber);
        });
    auto localIt = std::find_if(list.begin(), list.end(), [](const TableMember& m) { return m.isLocal; });
    if (localIt == list.end()) {
        ctx_.Game.Log("updateJoinedPlayers: the local member is not in the room list", LogType::Error);
        return;
    }
    const int k = static_cast<int>(localIt - list.begin());
    const int n = static_cast<int>(list.size());
    // A room list longer than the seats made for it binds the seats there are.
    const int bound = std::min(n, numSeats());
    for (int i = 0; i < bound; ++i) {
        const TableMember& member = list[static_cast<size_t>((k + i) % n)];
        Player& p = *mPlayers[static_cast<size_t>(i)];
        mPhotonPlayers[static_cast<size_t>(i)] = member;
        p.mSeatID = i;
        p.mID = member.actorNumber;
        p.mIsActive = p.mIsConnected = true;
        p.mIsAI = false;
        auto bet = std::find_if(mPlayersToBetList.begin(), mPlayersToBetList.end(),
                                [&](const PlayerToBet& b) { return b.id == member.actorNumber; });
        if (bet != mPlayersToBetList.end()) p.mBetAmount = bet->bet;
    }
    updateLocalPlayerProfile();
    mPhotonMgr->setRematchRequested(false);
}

void GameScene::updateJoinedDummyPlayers(const std::vector<TableMember>& members) {
    const int bound =
        std::min({static_cast<int>(members.size()), numSeats(), ctx_.GameConsts.NUM_OF_PLAYERS});
    for (int i = 0; i < bound; ++i) {
        Player& p = *mPlayers[static_cast<size_t>(i)];
        p.mSeatID = i;
        mPhotonPlayers[static_cast<size_t>(i)] = members[static_cast<size_t>(i)];
        p.mID = members[static_cast<size_t>(i)].actorNumber;
        p.mIsActive = p.mIsConnected = true;
    }
}

void GameScene::updateLocalPlayerProfile() {
    if (mPlayers.empty()) return;
    Player& me = local();
    me.mName = ctx_.PlayerProfile.playerName();
    Profile& widget = profile(YOU);
    widget.setName(me.mName);
    widget.setBetAmount(me.mBetAmount);
    const auto& avatars = ctx_.currentGameData().guestAvatars;
    const int avatarIndex = ctx_.PlayerPreference.avatarIndex();
    if (avatarIndex >= 0 && avatarIndex < static_cast<int>(avatars.size()))
        widget.setAvatar(avatars[static_cast<size_t>(avatarIndex)]);
    widget.showNameFrame(true);
    widget.show(true);
    later("invokeProfileDelayed", 0.5, [this] { invokeProfileDelayed(); });
}

void GameScene::invokeProfileDelayed() {
    if (!mPhotonMgr->isConnected() || mPlayers.empty()) return;
    const Player& me = local();
    mPhotonMgr->broadcastProfile(me.mID, ctx_.PlayerProfile.playerName(),
                                 backend_ ? backend_->profileURL() : "", me.mBetAmount,
                                 ctx_.PlayerProfile.playFabID);
}

void GameScene::updateOtherPlayerInfo(int playerID, const std::string& name, const std::string& avatarUrl,
                                      int betAmount, const std::string& playfabid) {
    Player* p = seatById(playerID);
    if (!p || !hasSeat(p->mSeatID)) return;
    p->mBetAmount = betAmount;
    p->mName = name;
    p->mPlayfabID = playfabid;
    Profile& widget = profile(p->mSeatID);
    widget.mPlayfabId = playfabid;
    widget.setBetAmount(betAmount);
    widget.setName(name);
    widget.showNameFrame(true);
    widget.show(true);
    if (ctx_.GameConsts.PLAY_MODE == PlayMode::Offline) {
        const int index = parseInt(avatarUrl).value_or(0);
        const auto& avatars = ctx_.currentGameData().guestAvatars;
        // A picture that cannot be found leaves the previous one.
        if (index >= 0 && index < static_cast<int>(avatars.size()))
            widget.setAvatar(avatars[static_cast<size_t>(index)]);
    } else if (backend_) {
        LifetimeWatch watch = lifetime_.watch();
        Profile* target = &widget;
        backend_->requestProfilePicture(playfabid, avatarUrl, [watch, target](const std::string& picture) {
            if (watch.alive() && !picture.empty()) target->setAvatar(picture);
        });
    }
    if (p->mIsAI || playfabid.empty())
        widget.hideAddFriendBtn();
    else if (!isFriendAlready(playfabid))
        widget.showAddFriendBtn();
}

bool GameScene::isFriendAlready(const std::string& playfabId) const {
    if (friends.empty() || playfabId.empty()) return false;
    return std::any_of(friends.begin(), friends.end(),
                       [&](const FriendRecord& f) { return f.FriendPlayFabId == playfabId; });
}

void GameScene::updateProfiles() {
    for (int i = 0; i < numSeats(); ++i) {
        profile(i).show(true);
        profile(i).showNameFrame(true);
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

void GameScene::destroyCards(const CardList& cards) {
    for (Card* card : cards) destroyCard(card);
}

void GameScene::destroyCard(Card* card) {
    if (!card) return;
    if (mDraggingCard == card) mDraggingCard = nullptr;
    mCardsDeck.destroyCard(card);
}

void GameScene::resetForNewRound() {
    ++handSerial_;
    // Work of the hand being cleared must not reach the next one.
    for (const char* name :
         {"invokeDeal", "broadcastDealComplete", "invokeSetTurn", "onTurnOver", "invokeDiscardOnKnock",
          "invokeGameover", "showResultScreen", "delayedUpdateKncokSum", "reAlignPlayerCards",
          "handleDraggingCard", "invokePostKnock"})
        cancelLater(name);
    // The panel shows these hands' cards; it lets go of them before they are destroyed.
    resetResultScreen();
    for (int i = 0; i < numSeats(); ++i) {
        Player& p = *mPlayers[static_cast<size_t>(i)];
        std::set<Card*> cards(p.mCards.begin(), p.mCards.end());
        for (Meld& meld : p.mMelds) {
            cards.insert(meld.mCards.begin(), meld.mCards.end());
            meld.clear();
        }
        cards.insert(p.mDeadWoodList.begin(), p.mDeadWoodList.end());
        for (Card* card : cards) destroyCard(card);
        Profile& widget = profile(i);
        widget.hidePlayerStatus();
        widget.stopWinAnim();
        widget.hidePassState();
        p.setDefaluts(false);
        p.mMelds.clear();
        p.mSelectedCards.clear();
        p.mGroupedCards.clear();
        p.mLastAddedCard = nullptr;
        widget.showBetAmount(false);
    }
    mPlayerIndex = -1;
    mPassCount = -1;
    destroyCards(mDiscardPile);
    mDiscardPile.clear();
    // Anything still made (a card in flight) goes too: every card of the old pack is gone.
    mCardsDeck.clearCards();
    mDraggingCard = nullptr;
    view_.mEmptyCard->setActive(false);
    isDragHandled = false;
    mWasPaused = false;
    mDealing = false;
    mIsMyTurn = false;
    roundOver_ = false;
    turnsStarted_ = false;
    view_.mDeckStack->setActive(true);
    TableView::setText(view_.mCounterText, "0");
    TableView::setText(view_.mKnockSumCounterText, "0");
    hideTurnIndicators();
    view_.mSpreadHereText->setActive(true);
    view_.mKnockButton->setActive(false);
    view_.mPassButton->setActive(false);
    showDeckGlowAnimation(false);
    showDiscardPileGlowAnimation(false);
    mCardsDeck.destroyDeck();
    mCardsDeck.createDeck();
}

void GameScene::resetForReMatch() {
    hud_.updateRound(1);
    hud_.updatePoints(0, 0);
    for (auto& p : mPlayers) p->setDefaluts(true);
    mRound = 0;
    isDragHandled = false;
    mStakeTaken = false;
    mIsGameOver = false;
    resetResultScreen();
}

void GameScene::resetResultScreen() {
    if (resultPanel_ && resultPanelWatch_.alive()) resultPanel_->resetResItems();
}

void GameScene::hideTurnIndicators() {
    for (int i = 0; i < kMaxSeats; ++i) profile(i).showTurnIndicator(false);
}

void GameScene::hideGameSceneElements() {
    for (int i = 0; i < numSeats(); ++i) {
        Profile& widget = profile(i);
        widget.hidePlayerStatus();
        widget.stopWinAnim();
        widget.hidePassState();
        widget.show(false);
        // Melds laid out on the table; the hand's own melds move into the result rows instead.
        for (const Meld& meld : mPlayers[static_cast<size_t>(i)]->mSpreads)
            for (Card* card : meld.mCards)
                if (Node* n = gr::cardNode(*card)) n->setActive(false);
    }
    for (Card* card : mDiscardPile)
        if (Node* n = gr::cardNode(*card)) n->setActive(false);
    TableView::setText(view_.mCounterText, "52");
    showProgressOverlay("Loading...");
    view_.mOppntDeadWoodSumObj->setActive(false);
}

void GameScene::onJoinPrivateRoomFalied() {
    dialogs_.showOneButtonDialog(text(LKeys::ALERT), text(LKeys::JOINROOMFAILED), text(LKeys::OK),
                                 [this, watch = lifetime_.watch()](bool, bool) {
                                     if (!watch.alive()) return;
                                     mPhotonMgr->disconnectFormPhoton();
                                     hud_.QuitToMainMenu();
                                 });
}

void GameScene::onNumOfPlayersSelected(bool isOn, const std::string& tag) {
    if (!isOn) return;
    const auto count = parseInt(tag);
    if (!count) {
        ctx_.Game.Log("onNumOfPlayersSelected: the toggle's tag is not a number", LogType::Warning);
        return;
    }
    ctx_.GameConsts.NUM_OF_PLAYERS = *count;
    if (ctx_.GameConsts.NUM_OF_PLAYERS == 0) {
        ctx_.GameConsts.PLAY_MODE = PlayMode::Offline;
        ctx_.GameConsts.NUM_OF_PLAYERS = 3;
    }
}

void GameScene::TriggerPlayGameAchievements() {
    ctx_.PlayerProfile.setGamesPlayed(ctx_.PlayerProfile.gamesPlayed() + 1);
    ctx_.PlayerProfile.UpdatePlayerXP(100, true);
    if (PlayerRecordBackend* backend = ctx_.PlayerProfile.backend())
        for (const char* id : {"play1game", "play25games", "play50games"})
            backend->IncrementAchievement(id, 1);
}

std::string GameScene::avatarPicture(const Player& p) const {
    return hasSeat(p.mSeatID) ? profile(p.mSeatID).avatar() : std::string();
}

TablePhase GameScene::phase() const {
    if (roundOver_) return TablePhase::RoundOver;
    if (!turnsStarted_) return mDealing ? TablePhase::Dealing : TablePhase::Cleared;
    for (const auto& p : mPlayers)
        if (p->mIsFirstPick) return TablePhase::FirstPick;
    return TablePhase::Turns;
}

}  // namespace gr
