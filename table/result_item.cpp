/*
 * Builds one result row and lays cards into it. Cards go to one of two areas; laying out melds
 * records the x of the last card, from which the deadwood area's place is worked out, so the melds
 * have to be laid out before that x is asked for. shown_ lists the cards placed here and reset()
 * destroys them through the host, so a card moved to another row must be forgotten by this one.
 */
#include "table/result_item.h"

#include <algorithm>
#include <utility>

namespace gr {

namespace {

Node& label(Node& parent, std::string name, Vec2 position, float fontSize, const std::string& text = {}) {
    Node& node = parent.createChild(std::move(name));
    node.setPosition(position);
    node.setSize({160, 40});
    TextContent content;
    content.text = text;
    content.fontSize = fontSize;
    content.hAlign = HAlign::Center;
    node.setContent(std::move(content));
    return node;
}

// Markers start hidden: showKnockIndicator and setWinner turn them on, reset() turns them off.
Node& marker(Node& parent, std::string name, Vec2 position, Vec2 size, std::string picture) {
    Node& node = parent.createChild(std::move(name));
    node.setPosition(position);
    node.setSize(size);
    node.setContent(PictureContent{std::move(picture), {}, Color::white()});
    node.setActive(false);
    return node;
}

}  // namespace

ResultItem::ResultItem(Node& parent, std::string name, ResultPanelHost& host, CardMotion& motion)
    : root_(&parent.createChild(std::move(name))), host_(host), motion_(motion) {
    root_->setSize({1180, 200});
    mAvatar = &root_->createChild("Avatar");
    mAvatar->setPosition({-520, 30});
    mAvatar->setSize({90, 90});
    mAvatar->setContent(PictureContent{});
    mName = &label(*root_, "Name", {-520, -50}, 22);
    mKnockIndicator = &marker(*root_, "KnockIndicator", {-450, 70}, {60, 30}, "result/knock");
    mWinnerTag = &marker(*root_, "WinnerTag", {-520, 85}, {120, 36}, "result/winner");
    mWinAnim = &marker(*root_, "WinAnim", {-520, 30}, {160, 160}, "result/win_anim");
    mCardsArea = &root_->createChild("Cards");
    mCardsArea->setPosition({-400, 0});
    mMeldTarget = &mCardsArea->createChild("MeldTarget");
    mDeadwoodTarget = &mCardsArea->createChild("DeadwoodTarget");
    mRoundPointsText = &label(*root_, "RoundPoints", {380, 0}, 30, "0");
    mTotalPointsText = &label(*root_, "TotalPoints", {500, 0}, 30, "0");
    mBonusPointsText = &label(*root_, "BonusPoints", {440, 60}, 24);
    mBonusPointsText->setActive(false);
}

void ResultItem::setLabel(Node* node, const std::string& text) {
    if (!node) return;
    if (auto* content = node->text()) {
        content->text = text;
    } else {
        // A node with no text yet gets a default TextContent; size and alignment survive only
        // where text was already set.
        TextContent fresh;
        fresh.text = text;
        node->setContent(std::move(fresh));
    }
}

std::string ResultItem::labelOf(const Node* node) {
    const TextContent* content = node ? node->text() : nullptr;
    return content ? content->text : std::string();
}

void ResultItem::reset(bool hostAlive) {
    setLabel(mRoundPointsText, "0");
    hideBonusPoints();
    mKnockIndicator->setActive(false);
    mWinAnim->setActive(false);
    mWinnerTag->setActive(false);
    // Sets deadwoodAreaX() back to 0 until melds are laid out again.
    resetMeldLayout();
    // Taken out first: destroying a card must not find it in the list again.
    CardList cards = std::exchange(shown_, {});
    if (hostAlive)
        for (Card* card : cards) host_.destroyCard(card);
}

// A card laid out twice, as when layoffs rearrange the row, stays listed once, so reset() destroys
// it once.
void ResultItem::remember(Card* card) {
    if (std::find(shown_.begin(), shown_.end(), card) == shown_.end()) shown_.push_back(card);
}

void ResultItem::forget(const Card* card) {
    shown_.erase(std::remove(shown_.begin(), shown_.end(), card), shown_.end());
}

void ResultItem::arrangeCards(const CardList& cards, bool isMeld, bool animate) {
    // An empty list changes nothing, not even a meld position left from an earlier layout;
    // resetMeldLayout clears that.
    if (cards.empty()) return;
    Node& area = isMeld ? *mMeldTarget : *mDeadwoodTarget;
    // 14 cards at 40 apart end at x 520, while 15 at 25 apart end at x 350.
    const float spacing = cards.size() >= kDenseCardCount ? kDenseCardSpacing : kCardSpacing;
    for (std::size_t i = 0; i < cards.size(); ++i) {
        Card* card = cards[i];
        // A null entry is skipped but keeps its place, leaving a gap in the row.
        if (!card) continue;
        const float x = spacing * static_cast<float>(i);
        if (!isMeld) card->setHighlighted(kWhite, false);
        card->setFaceVisible();
        card->mIsPlayerCard = false;
        card->mIsDraggable = false;
        card->mSelected = false;
        card->mSelectLift = 0;
        // Listed before the node is looked up, so reset() also destroys a card that has no node.
        remember(card);
        if (isMeld) {
            lastMeldCardPos = x;
            hasMeldCards_ = true;
        }
        Node* node = host_.cardNode(*card);
        if (!node) continue;
        if (CardNodeView* view = cardView(*card)) {
            // A deal, turn or spin still running would fight the row's layout.
            view->turn.kill(TweenKill::Discard);
            view->spin.kill(TweenKill::Discard);
            view->scale.kill(TweenKill::Discard);
        }
        node->setActive(true);
        node->setParent(area, animate, static_cast<int>(i));
        node->setScale({kCardScale, kCardScale});
        node->setRotation(0);
        node->setTurn(0);
        // Comes after the face, selection and tint have been set, so that the look follows the new
        // state.
        applyCardLook(*card);
        if (animate)
            motion_.moveTo(*card, {x, 0}, kCardMoveTime);
        else
            motion_.place(*card, {x, 0});
    }
}

void ResultItem::showBonusPoints(bool isBigGin, bool isGin, bool isUnderCut) {
    if (isBigGin)
        setLabel(mBonusPointsText, "BigGin +31");
    else if (isGin)
        setLabel(mBonusPointsText, "Gin +25");
    // Tested last, so an undercut replaces a gin label. With no flag set, the text stays as it was
    // and is still shown.
    if (isUnderCut) setLabel(mBonusPointsText, "Undercut +25");
    mBonusPointsText->setActive(true);
}

void ResultItem::hideBonusPoints() {
    setLabel(mBonusPointsText, "");
    mBonusPointsText->setActive(false);
}

void ResultItem::showKnockIndicator() {
    mKnockIndicator->setActive(true);
}

void ResultItem::setWinner() {
    mWinAnim->setActive(true);
    mWinnerTag->setActive(true);
}

}  // namespace gr
