// The display references of the table: named plain nodes on the scene tree for the hand holder, the drag
// layer and placeholder, the other seats' card targets, the stock and its counter, the discard pile, the
// glows, the pass and knock buttons, the deadwood counter, the hints, the overlay and the profile layer.
// They carry no logic; the window gives them their art.
#pragma once

#include <string>

#include "platform/scene/node.h"

namespace gr {

struct TableView {
    // Builds the nodes under parent, in a root named "GameScene".
    void build(Node& parent);

    Node* root = nullptr;
    Node* mBgImage = nullptr;
    Node* mPlayerTarget = nullptr;
    Node* mPlayerCardTarget = nullptr;  // the hand holder: the local hand's cards (and the placeholder)
    Node* mDragCardTarget = nullptr;
    Node* mEmptyCard = nullptr;
    Node* mLeftPlayerTarget = nullptr;
    Node* mRightPlayerTarget = nullptr;
    Node* mYourPick = nullptr;
    Node* mDiscardTarget = nullptr;
    Node* mDeckStack = nullptr;
    Node* mCounterText = nullptr;
    Node* mDeckGlowAnim = nullptr;
    Node* mDiscardPileGlowAnim = nullptr;
    Node* mPassButton = nullptr;
    Node* mKnockButton = nullptr;
    Node* mKnockForText = nullptr;
    Node* mOppntDeadWoodSumObj = nullptr;
    Node* mKnockSumCounterText = nullptr;
    Node* mSpreadHereText = nullptr;
    Node* mKnockAnim = nullptr;
    Node* mOverlayCanvas = nullptr;
    Node* mProgressText = nullptr;
    Node* mProfileCanvas = nullptr;
    Node* mCardsLayer = nullptr;  // where new card pictures appear (over the stock)
    // Over the hand holder, apart from its children (whose order is the hand's): one bar under each meld
    // of the local hand, so that two melds side by side read as two.
    Node* mMeldBars = nullptr;

    static void setText(Node* node, const std::string& text);
    static std::string textOf(const Node* node);
};

}  // namespace gr
