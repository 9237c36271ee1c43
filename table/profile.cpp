/*
 * Builds a fixed tree of named nodes under the given root and then finds them by name for each
 * change or query, so the nodes themselves hold what is shown. The constructor must create the
 * names the methods use: the frame, indicator and animation setters reach their node without a
 * null check. The add-friend button is optional, so its methods test for it. The win-type label is
 * the one part that hides itself, through a named timer on the scheduler.
 */
#include "table/profile.h"

#include "platform/scene/text_markup.h"

namespace gr {

namespace {
// The empty TextContent matters: setText changes only nodes that already have text, so without it
// the labels would stay blank.
Node& textNode(Node& parent, const char* name, Vec2 at) {
    Node& n = parent.createChild(name);
    n.setPosition(at);
    n.setContent(TextContent{});
    return n;
}
}  // namespace

Profile::Profile(Scheduler& scheduler, Node& root, bool hasAddFriendButton)
    : scheduler_(scheduler), root_(&root) {
    root.setSize({160, 160});
    Node& avatar = root.createChild("mAvatar");
    avatar.setSize({96, 96});
    avatar.setContent(PictureContent{});
    Node& nameFrame = root.createChild("mNameFrame");
    nameFrame.setPosition({0, -64});
    textNode(nameFrame, "mName", {0, 0});
    Node& betFrame = root.createChild("mBetAmountFrame");
    betFrame.setPosition({0, 64});
    textNode(betFrame, "mBetAmount", {0, 0});
    betFrame.setActive(false);
    Node& status = root.createChild("mPlayerStatusFrame");
    textNode(status, "mPlayerStatusText", {0, 0});
    status.setActive(false);
    // Under the name and the turn ring, on a dark badge: clear of the avatar's face and readable on felt.
    Node& winType = root.createChild("mWinTypeFrame");
    winType.setPosition({0, -118});
    winType.setSize({120, 34});
    winType.setContent(RectangleContent{Color{0, 0, 0, 0.65f}, 17});
    Node& winText = textNode(winType, "mWinType", {0, 0});
    winText.setSize({112, 34});
    TextContent& look = *winText.text();
    look.font = "DejaVuSans-Bold";
    look.fontSize = 22;
    look.color = Color{1, 0.85f, 0.3f, 1};
    look.hAlign = HAlign::Center;
    winType.setActive(false);
    root.createChild("mTurnIndicator").setActive(false);
    // These names are also the ones animPlaying takes; showing and hiding work on the active flag
    // alone.
    for (const char* anim : {"mWinAnim", "mGinAnim", "mBigGinAnim", "mUndercutAnim"})
        root.createChild(anim).setActive(false);
    if (hasAddFriendButton) {
        // Beside the avatar's lower left, clear of the stake on its right, the name below it and, at the top
        // of the table, the header's ping line above it.
        Node& button = root.createChild("mAddFriendBtn");
        button.setPosition({-78, -22});
        button.setSize({46, 46});
        button.setContent(PictureContent{"icon/add_friend", {}, Color::white()});
        button.setRaycastTarget(true);
        button.setActive(false);
    }
}

// Searches below the root at any depth, so a nested label such as mName is found without naming
// its frame. Names must therefore stay unique within the widget.
Node* Profile::child(const char* name) const {
    return root_->findDescendant(name);
}

void Profile::setText(const char* node, const std::string& text) {
    // A missing node or one without text is left alone, with no error.
    if (Node* n = child(node); n && n->text()) n->text()->text = text;
}

std::string Profile::textOf(const char* node) const {
    const Node* n = child(node);
    return n && n->text() ? n->text()->text : std::string();
}

// name_ keeps the raw name for name(), while the label gets the escaped form, so the label's text
// may differ from the name.
void Profile::setName(const std::string& name) {
    name_ = name;
    setText("mName", escapeMarkup(name));
}

void Profile::setAvatar(const std::string& picture) {
    if (Node* n = child("mAvatar"); n && n->picture()) n->picture()->picture = picture;
}
std::string Profile::avatar() const {
    const Node* n = child("mAvatar");
    return n && n->picture() ? n->picture()->picture : std::string();
}

// An amount of 50 gives "-50"; the frame around the label is shown separately by showBetAmount.
void Profile::setBetAmount(int amount) {
    setText("mBetAmount", "-" + std::to_string(amount));
}
std::string Profile::betAmountText() const {
    return textOf("mBetAmount");
}
void Profile::showBetAmount(bool shown) {
    child("mBetAmountFrame")->setActive(shown);
}
bool Profile::betAmountShown() const {
    return child("mBetAmountFrame")->isActive();
}

void Profile::updatePlayerStatus(const std::string& status) {
    setText("mPlayerStatusText", status);
    child("mPlayerStatusFrame")->setActive(true);
}
void Profile::hidePlayerStatus() {
    child("mPlayerStatusFrame")->setActive(false);
}
bool Profile::playerStatusShown() const {
    return child("mPlayerStatusFrame")->isActive();
}
std::string Profile::playerStatus() const {
    return textOf("mPlayerStatusText");
}

void Profile::updateWinType(const std::string& type) {
    setText("mWinType", type);
    child("mWinTypeFrame")->setActive(true);
    // The hide still pending from an earlier label goes first, or it would cut this one short:
    // with labels set at 0 s and 1.5 s, the second would vanish at 2 s instead of about 3.5 s.
    scheduler_.cancelInvoke(lifetime_, "hidePassState");
    scheduler_.invoke(lifetime_, "hidePassState", 2.0 - 1e-4, [this] { hidePassState(); });
}
void Profile::hidePassState() {
    child("mWinTypeFrame")->setActive(false);
}
bool Profile::winTypeShown() const {
    return child("mWinTypeFrame")->isActive();
}
std::string Profile::winType() const {
    return textOf("mWinType");
}

void Profile::showTurnIndicator(bool shown) {
    child("mTurnIndicator")->setActive(shown);
}
bool Profile::turnIndicatorShown() const {
    return child("mTurnIndicator")->isActive();
}

void Profile::playWinAnim() {
    child("mWinAnim")->setActive(true);
}
void Profile::stopWinAnim() {
    child("mWinAnim")->setActive(false);
}
void Profile::showGinAnim() {
    child("mGinAnim")->setActive(true);
}
void Profile::showBigGinAnim() {
    child("mBigGinAnim")->setActive(true);
}
void Profile::showUndercutAnim() {
    child("mUndercutAnim")->setActive(true);
}
// Leaves mWinAnim as it is; stopWinAnim ends that one.
void Profile::hideAllAnims() {
    for (const char* anim : {"mGinAnim", "mBigGinAnim", "mUndercutAnim"}) child(anim)->setActive(false);
}
// A name with no node under the root counts as not playing.
bool Profile::animPlaying(const std::string& animName) const {
    const Node* n = root_->findDescendant(animName);
    return n && n->isActive();
}

void Profile::showAddFriendBtn() {
    // The node is absent when the constructor was told to build no button, and the call then does
    // nothing.
    if (Node* n = child("mAddFriendBtn")) n->setActive(true);
}
void Profile::hideAddFriendBtn() {
    if (Node* n = child("mAddFriendBtn")) n->setActive(false);
}
bool Profile::addFriendBtnShown() const {
    const Node* n = child("mAddFriendBtn");
    return n && n->isActive();
}

void Profile::show(bool shown) {
    root_->setActive(shown);
}
void Profile::showNameFrame(bool shown) {
    child("mNameFrame")->setActive(shown);
}

}  // namespace gr
