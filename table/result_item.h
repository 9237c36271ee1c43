// One row of the hand-result panel: a seat's picture and name, its melds and deadwood as small face-up
// cards, its points of the hand, total and bonus label, the knock indicator and the winner tag. The cards
// shown are the hand's own card objects, moved into the row's areas; reset() destroys them.
#pragma once

#include <string>

#include "cards/meld.h"
#include "platform/scene/node.h"
#include "table/card_node.h"
#include "table/result_panel_host.h"

namespace gr {

class ResultItem {
public:
    static constexpr float kCardScale = 0.7f;
    static constexpr float kCardSpacing = 40;
    static constexpr float kDenseCardSpacing = 25;
    static constexpr std::size_t kDenseCardCount = 15;  // from this many cards in one list, the dense spacing
    static constexpr float kDeadwoodGap = 100;          // between the last meld card and the deadwood area
    static constexpr double kCardMoveTime = 0.5;

    // Builds the row's nodes under parent. The host must outlive every call made on the row; the panel
    // stops calling once the host is gone.
    ResultItem(Node& parent, std::string name, ResultPanelHost& host, CardMotion& motion);
    ResultItem(const ResultItem&) = delete;
    ResultItem& operator=(const ResultItem&) = delete;

    Node& root() const { return *root_; }

    // Points "0"; bonus, knock indicator, win animation and winner tag hidden; lastMeldCardPos 0; every
    // card shown in the row destroyed through the host (hostAlive false: the host is gone and so are its
    // cards, so the row only forgets them).
    void reset(bool hostAlive);
    // Lays cards out in the meld area (isMeld) or the deadwood area: face up, untouchable, scale 0.7, at
    // x = 0, 40, 80... (25 apart from 15 cards on), placed at once or moved there in 0.5 s. Deadwood loses
    // its tint; meld cards keep theirs and record their x in lastMeldCardPos.
    void arrangeCards(const CardList& cards, bool isMeld, bool animate);
    // The deadwood area's x: 100 after the last meld card, or 0 when the row shows no meld card.
    float deadwoodAreaX() const { return hasMeldCards_ ? lastMeldCardPos + kDeadwoodGap : 0.0f; }
    void resetMeldLayout() {
        lastMeldCardPos = 0;
        hasMeldCards_ = false;
    }

    void showBonusPoints(bool isBigGin, bool isGin, bool isUnderCut);
    void hideBonusPoints();
    void showKnockIndicator();
    void setWinner();

    // The cards this row shows; a card laid out in another row is forgotten here (see forget).
    const CardList& shownCards() const { return shown_; }
    void forget(const Card* card);
    void forgetAll() { shown_.clear(); }

    static void setLabel(Node* node, const std::string& text);
    static std::string labelOf(const Node* node);

    Node* mAvatar = nullptr;
    Node* mName = nullptr;
    Node* mRoundPointsText = nullptr;
    Node* mTotalPointsText = nullptr;
    Node* mBonusPointsText = nullptr;
    Node* mKnockIndicator = nullptr;
    Node* mWinnerTag = nullptr;
    Node* mWinAnim = nullptr;
    Node* mCardsArea = nullptr;  // holds both card areas, so x 0 is the first meld card of the row
    Node* mMeldTarget = nullptr;
    Node* mDeadwoodTarget = nullptr;
    Vec2 mDeawoodTargetsPos{0, 0};
    float lastMeldCardPos = 0;

private:
    void remember(Card* card);

    Node* root_;
    ResultPanelHost& host_;
    CardMotion& motion_;
    CardList shown_;
    bool hasMeldCards_ = false;
};

}  // namespace gr
