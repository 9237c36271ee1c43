/*
 * Creates the table's whole node tree in one pass and keeps pointers to the nodes that are moved,
 * shown or filled later. build works from the root downwards, because a child can only be created
 * on a parent that exists, and a child's position is relative to that parent. Parts that show only
 * at times, such as the glows, the buttons and the overlay, start inactive. The two text helpers
 * accept a null node, so they also work on a view that has not been built.
 */
#include "table/table_view.h"

#include "table/card_node.h"

namespace gr {

namespace {
// Size zero is the default for nodes that only mark a place or hold children; those that take
// touches or show a picture pass their own.
Node& at(Node& parent, const char* name, Vec2 position, Vec2 size = {0, 0}) {
    Node& n = parent.createChild(name);
    n.setPosition(position);
    n.setSize(size);
    return n;
}
// The empty text content is set at once, so that text() can be written through straight away, as
// build does for "PASS".
Node& label(Node& parent, const char* name, Vec2 position) {
    Node& n = at(parent, name, position);
    n.setContent(TextContent{});
    return n;
}
}  // namespace

// A null node or one without text content is skipped silently; the caller gets no sign that
// nothing was written.
void TableView::setText(Node* node, const std::string& text) {
    if (node && node->text()) node->text()->text = text;
}

// An empty result can mean no node, no text content or a blank text.
std::string TableView::textOf(const Node* node) {
    return node && node->text() ? node->text()->text : std::string();
}

void TableView::build(Node& parent) {
    // Reference canvas 1280 x 720, y up; the hand runs along the bottom, the opponent at the top.
    root = &parent.createChild("GameScene");
    mBgImage = &at(*root, "mBgImage", {640, 360}, {1280, 720});
    mBgImage->setContent(PictureContent{"table/bg0", "", Color::white()});
    mProfileCanvas = &at(*root, "mProfileCanvas", {0, 0});
    mDeckStack = &at(*root, "mDeckStack", {560, 400}, kCardSize);
    mDeckStack->setContent(PictureContent{"card/back", "", Color::white()});
    mDeckStack->setRaycastTarget(true);
    // Relative to the stock: {0, -80} on a stock at {560, 400} puts the counter at {560, 320} on
    // the canvas.
    mCounterText = &label(*mDeckStack, "mCounterText", {0, -80});
    mDeckGlowAnim = &at(*mDeckStack, "mDeckGlowAnim", {0, 0}, kCardGlowSize);
    mDeckGlowAnim->setActive(false);
    mDiscardTarget = &at(*root, "mDiscardTarget", {720, 400}, {110, 146});
    mDiscardTarget->setRaycastTarget(true);
    mDiscardPileGlowAnim = &at(*mDiscardTarget, "mDiscardPileGlowAnim", {0, 0}, kCardGlowSize);
    mDiscardPileGlowAnim->setActive(false);
    mYourPick = &at(*root, "mYourPick", {640, 250});
    mLeftPlayerTarget = &at(*root, "mLeftPlayerTarget", {640, 640});
    mRightPlayerTarget = &at(*root, "mRightPlayerTarget", {1150, 420});
    mPlayerTarget = &at(*root, "mPlayerTarget", {250, 110});
    mPlayerCardTarget = &at(*mPlayerTarget, "mPlayerCardTarget", {0, 0});
    mDragCardTarget = &at(*mPlayerTarget, "mDragCardTarget", {0, 0});
    mEmptyCard = &at(*mPlayerTarget, "mEmptyCard", {0, 0}, kCardSize);
    // A child of the root, so the offsets of the hand holder are added by hand: {250, 110} + {0,
    // 0} = {250, 110}. Both targets must exist before this line, and moving either later does not
    // move the bars.
    mMeldBars = &at(*root, "mMeldBars", mPlayerTarget->position() + mPlayerCardTarget->position());
    mEmptyCard->setActive(false);
    mCardsLayer = &at(*root, "mCards", {0, 0});
    mPassButton = &at(*root, "mPassButton", {1000, 250}, {160, 60});
    mPassButton->setRaycastTarget(true);
    label(*mPassButton, "mPassText", {0, 0}).text()->text = "PASS";
    mPassButton->setActive(false);
    // Wide enough for "Klopfen mit #10"; longer words are fitted to the label's box.
    mKnockButton = &at(*root, "mKnockButton", {975, 330}, {240, 64});
    mKnockButton->setRaycastTarget(true);
    mKnockForText = &label(*mKnockButton, "mKnockForText", {0, 0});
    // Leaves 10 units free at each side of the 240 x 64 button and 4 above and below.
    mKnockForText->setSize({220, 56});
    mKnockButton->setActive(false);
    mOppntDeadWoodSumObj = &at(*root, "mOppntDeadWoodSumObj", {150, 250});
    mKnockSumCounterText = &label(*mOppntDeadWoodSumObj, "mKnockSumCounterText", {0, 0});
    mSpreadHereText = &label(*root, "mSpreadHereText", {640, 300});
    mKnockAnim = &at(*root, "mKnockAnim", {640, 360});
    mKnockAnim->setActive(false);
    mOverlayCanvas = &at(*root, "mOverlayCanvas", {640, 360}, {1280, 720});
    mOverlayCanvas->setContent(RectangleContent{Color{0, 0, 0, 0.6f}, 0});
    mProgressText = &label(*mOverlayCanvas, "mProgressText", {0, 0});
    mOverlayCanvas->setActive(false);
}

}  // namespace gr
