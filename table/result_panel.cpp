/*
 * Shows the end of a hand and drives its scoring in step with the screen. Init clears the rows and
 * starts a routine that fills one row per frame, moves the layoffs when the knock was not gin, and
 * then has the host calculate the points. It ends in the countdown to the next hand or, when the
 * game is over, in the winner's display. The host and the root node can each go before the panel,
 * so both are watched, and the routines ask live() again after each wait.
 */
#include "table/result_panel.h"

#include <algorithm>
#include <string>

#include "app/context.h"
#include "cards/scoring.h"
#include "platform/scene/text_markup.h"

namespace gr {

namespace {

Node& textNode(Node& parent, std::string name, Vec2 position, float fontSize) {
    Node& node = parent.createChild(std::move(name));
    node.setPosition(position);
    node.setSize({600, 50});
    TextContent content;
    content.fontSize = fontSize;
    content.hAlign = HAlign::Center;
    node.setContent(std::move(content));
    return node;
}

// Keeps meld order and card order, so the row shows the melds side by side as one run of evenly
// spaced cards.
CardList meldCards(const std::vector<Meld>& melds) {
    CardList cards;
    for (const Meld& meld : melds) cards.insert(cards.end(), meld.mCards.begin(), meld.mCards.end());
    return cards;
}

}  // namespace

UIGameOverPanel::UIGameOverPanel(ResultPanelHost& host, Node& parent)
    : host_(host),
      hostWatch_(host.hostLifetime().watch()),
      scheduler_(host.context().scheduler),
      ctx_(host.context()),
      motion_(scheduler_),
      root_(&parent.createChild("GameOverPanel")),
      rootWatch_(root_->lifetime().watch()) {
    root_->setPosition({640, 360});
    root_->setSize({1280, 720});
    mRoundText = &textNode(*root_, "RoundText", {-480, 300}, 30);
    mMatchPointsText = &textNode(*root_, "MatchPointsText", {480, 300}, 30);
    for (int i = 0; i < kRows; ++i) {
        mResItems[static_cast<std::size_t>(i)] =
            std::make_unique<ResultItem>(*root_, "ResultItem" + std::to_string(i), host_, motion_);
        // Row 0 sits at y 140 and row 1 at -80; rows are 200 high, which leaves 20 between them.
        row(i).root().setPosition({0, 140.0f - 220.0f * static_cast<float>(i)});
    }
    mNewGameNoticeText = &textNode(*root_, "NewGameNoticeText", {0, -250}, 28);
    mNewGameNoticeText->text()->color = Color::white();
    mNewGameBtn = &root_->createChild("NewGameBtn");
    // Above the bottom of the screen, where the banner ad lies.
    mNewGameBtn->setPosition({0, -230});
    mNewGameBtn->setSize({260, 70});
    mNewGameBtn->setContent(PictureContent{"ui/button_green", {}, Color::white()});
    mNewGameBtn->setRaycastTarget(true);
    mNewGameButtonText = &textNode(*mNewGameBtn, "Text", {0, 0}, 28);
    mNewGameBtn->pointer.onTap = [this](const PointerEvent&) {
        if (hostAlive()) host_.onNewGameButton();
    };
    mNewGameBtn->setActive(false);
    mNewGameNoticeText->setActive(false);

    // The countdown is heard only while the panel is on screen.
    root_->setOnEnable([this] {
        if (hostAlive())
            countdown_ =
                host_.newGameCountdownEvent().subscribe([this](int sec) { onNewGameEventRecvd(sec); });
    });
    root_->setOnDisable([this] { countdown_.reset(); });
}

UIGameOverPanel::~UIGameOverPanel() {
    // The countdown, routine and timers call back into this panel, so they stop first, even when
    // the root is already gone.
    countdown_.reset();
    routine_.stop();
    scheduler_.cancelAll(lifetime_);
    // The rows forget their cards: the table owns them and clears them with the hand.
    if (!rootWatch_.alive()) return;
    // Both handlers capture this panel, so they are removed before destroy() could set them off.
    root_->setOnEnable({});
    root_->setOnDisable({});
    root_->destroy();
}

void UIGameOverPanel::Init(bool /*won*/, bool /*showNewGame*/, int round) {
    if (!rootWatch_.alive()) return;
    mNewGameBtn->setActive(false);
    mNewGameNoticeText->setActive(false);
    ResultItem::setLabel(mRoundText, "#" + std::to_string(round));
    ResultItem::setLabel(mMatchPointsText, " " + std::to_string(ctx_.GameConsts.MATCH_POINT));
    // Also stops a routine still running from the last hand, so this must come before the new one
    // starts.
    resetResItems();
    if (!live()) return;
    routine_ = scheduler_.start(lifetime_, populateResultScreen());
}

void UIGameOverPanel::resetResItems() {
    // A fill or layoff step still running belongs to the hand being cleared.
    routine_.stop();
    // Calls off the leaving of the room that finish() may have booked.
    scheduler_.cancelInvoke(lifetime_, "invokeDisconnected");
    settled_ = false;
    meldTarget = nullptr;
    if (!rootWatch_.alive()) {
        // The rows' nodes are gone with the screen; the cards stay the table's to clear.
        for (auto& item : mResItems) item->forgetAll();
        return;
    }
    for (auto& item : mResItems) {
        item->reset(hostAlive());
        item->mCardsArea->setActive(true);
        item->mDeadwoodTarget->setPosition({0, item->mDeadwoodTarget->position().y});
    }
}

// Gives -1 for a null seat, a host that is gone, or a seat not among the first kRows; callers must
// rule that out before using row().
int UIGameOverPanel::rowOf(const Player* seat) const {
    if (!seat || !hostAlive()) return -1;
    const auto seats = host_.resultSeats();
    const std::size_t n = std::min<std::size_t>(seats.size(), kRows);
    for (std::size_t i = 0; i < n; ++i)
        if (seats[i] == seat) return static_cast<int>(i);
    return -1;
}

// A card may be listed by one row only, or two resets would destroy it twice. Layoffs move the
// defender's cards to the knocker's row, so the other rows forget them first.
void UIGameOverPanel::layOut(int rowIndex, const CardList& cards, bool isMeld, bool animate) {
    for (int i = 0; i < kRows; ++i)
        if (i != rowIndex)
            for (const Card* card : cards) row(i).forget(card);
    row(rowIndex).arrangeCards(cards, isMeld, animate);
}

void UIGameOverPanel::fillRow(int rowIndex, Player& seat) {
    ResultItem& item = row(rowIndex);
    item.root().setActive(true);
    if (item.mAvatar->picture()) item.mAvatar->picture()->picture = host_.avatarPicture(seat);
    // Names come from the players; markup in one must not restyle the row.
    ResultItem::setLabel(item.mName, escapeMarkup(seat.mName));
    item.mDeadwoodTarget->setPosition({0, item.mDeadwoodTarget->position().y});
    item.mDeawoodTargetsPos = item.mDeadwoodTarget->position();
    layOut(rowIndex, meldCards(seat.mMelds), true, false);
    // Needs the melds laid out first: nine meld cards end at x 320, so the deadwood area starts at
    // 420; with no melds it stays at 0.
    item.mDeadwoodTarget->setPosition({item.deadwoodAreaX(), item.mDeawoodTargetsPos.y});
    const CardList deadwood = seat.mDeadWoodList;  // a copy: the layoffs change the seat's list
    layOut(rowIndex, deadwood, false, false);
    if (seat.mIsKnocked) {
        // Kept for checkLayoff, which hands the knocker's meld area to makeLayOffs.
        meldTarget = item.mMeldTarget;
        item.showKnockIndicator();
    }
}

Routine UIGameOverPanel::populateResultScreen() {
    if (!live()) co_return;
    const std::size_t n = std::min<std::size_t>(host_.resultSeats().size(), kRows);
    for (std::size_t i = 0; i < n; ++i) {
        fillRow(static_cast<int>(i), *host_.resultSeats()[i]);
        // The seats are read again from the host for each row, since the table can change during
        // this wait.
        co_await nextFrame();
        if (!live()) co_return;
    }
    const Player* knocker = findKnocker(host_.resultSeats());
    if (!knocker) {
        // A dead hand: nothing is scored.
        settled_ = true;
        host_.startNewGameNotice();
        co_return;
    }
    // Gin and big gin allow no layoffs, so the points are worked out at once.
    if (knocker->isGinRummy || knocker->isBigG) {
        updateScore();
        co_return;
    }
    co_await checkLayoff();
}

Routine UIGameOverPanel::checkLayoff() {
    co_await wait(kLayoffWait);
    if (!live()) co_return;
    Player* knocker = findKnocker(host_.resultSeats());
    Player* defender = findDefender(host_.resultSeats());
    const std::optional<LayOffs> layOffs = host_.makeLayOffs(meldTarget);
    const int knockerRow = rowOf(knocker);
    const int defenderRow = rowOf(defender);
    // Without layoffs or a row for both seats there is nothing to move, and the hand is scored as
    // it lies.
    if (!layOffs || knockerRow < 0 || defenderRow < 0) {
        updateScore();
        co_return;
    }
    // The melds are laid out afresh with what was added: if nine cards become eleven, the last x
    // goes from 320 to 400 and the deadwood area from 420 to 500.
    row(knockerRow).resetMeldLayout();
    layOut(knockerRow, meldCards(layOffs->melds), true, true);
    layOut(defenderRow, defender->mDeadWoodList, false, true);
    co_await wait(kLayoffSettle);
    if (!live()) co_return;
    // Looked up again after the wait: nothing of the table is held across it.
    knocker = findKnocker(host_.resultSeats());
    if (!knocker || rowOf(knocker) != knockerRow) co_return;

    ResultItem& item = row(knockerRow);
    Node* area = item.mDeadwoodTarget;
    const Vec2 to{item.deadwoodAreaX(), area->position().y};
    // Bound to the area's lifetime, since the step function holds a bare pointer to it.
    scheduler_.tween<Vec2>(area->lifetime(), area->position(), to, kDeadwoodAreaMove, Ease::OutCubic,
                           [area](Vec2 p) { area->setPosition(p); });
    // The cards move inside the area while the area itself slides, so their x values count from
    // its moving origin.
    layOut(knockerRow, knocker->mDeadWoodList, false, true);
    co_await nextFrame();
    if (!live()) co_return;
    updateScore();
}

void UIGameOverPanel::updateScore() {
    // Must come first: the points, bonus flags and deadwood lists are read below as the host
    // leaves them.
    host_.calculatePoints();
    const auto seats = host_.resultSeats();
    const std::size_t n = std::min<std::size_t>(seats.size(), kRows);
    for (std::size_t i = 0; i < n; ++i) {
        Player& seat = *seats[i];
        ResultItem& item = row(static_cast<int>(i));
        ResultItem::setLabel(item.mRoundPointsText, std::to_string(seat.mRoundPoint));
        ResultItem::setLabel(item.mTotalPointsText, std::to_string(seat.getTotalPoints()));
        item.hideBonusPoints();
        for (Card* card : seat.mDeadWoodList) {
            card->mRankIndicatorShown = true;
            applyCardLook(*card);
        }
        if (seat.mIsKnocked && (seat.isBigG || seat.isGinRummy))
            item.showBonusPoints(seat.isBigG, !seat.isBigG && seat.isGinRummy, false);
        if (seat.isUnderCutBonus) item.showBonusPoints(false, false, true);
    }
    settled_ = true;
    if (!host_.isGameOver()) {
        host_.startNewGameNotice();
        return;
    }
    finish();
}

void UIGameOverPanel::finish() {
    Player* winner = host_.getWinner();
    // With no winner the panel stays as it is, without a new game button.
    if (!winner) return;
    const int winnerRow = rowOf(winner);
    if (winnerRow >= 0) row(winnerRow).setWinner();
    mNewGameBtn->setActive(true);
    const bool meWin = winner->mSeatID == 0;
    ctx_.playSound(meWin ? AudioClips::LevelWin : AudioClips::LevelLose, 1.0f);
    host_.updatePlayerStats(meWin);
    // The button shown above is taken back when the player has too few coins for another match; a
    // notice replaces it, and the room is left after kDisconnectDelay.
    if (host_.totalCoins() < host_.minimumCoinsToPlay()) {
        mNewGameBtn->setActive(false);
        ResultItem::setLabel(mNewGameNoticeText, kNotEnoughCoins);
        mNewGameNoticeText->setActive(true);
        scheduler_.invoke(lifetime_, "invokeDisconnected", kDisconnectDelay,
                          [this] { invokeDisconnected(); });
        return;
    }
    const bool friends = ctx_.GameConsts.PLAY_MODE == PlayMode::PlayWithFriends;
    ResultItem::setLabel(mNewGameButtonText, ctx_.Game.GetLocTxt(friends ? LKeys::REMATCH : LKeys::NEWGAME));
}

void UIGameOverPanel::onNewGameEventRecvd(int sec) {
    if (!rootWatch_.alive()) return;
    // Uses the same node as the notice about missing coins, so either text replaces the other.
    ResultItem::setLabel(mNewGameNoticeText,
                         ctx_.Game.GetLocTxt(LKeys::NEWGAMESTARTS) + kCountdownMarkup + std::to_string(sec));
    mNewGameNoticeText->setActive(true);
}

void UIGameOverPanel::invokeDisconnected() {
    if (hostAlive()) host_.leaveRoom();
}

}  // namespace gr
