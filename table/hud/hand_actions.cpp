/*
 * Turns taps on the helper buttons into work on the local hand, and keeps the buttons' captions in
 * the current language. Each tap fetches the table through its lifetime watch and gives up when
 * there is none or it has no seats. Sorting and arranging act on the table's cards, while a hint
 * only moves a mark that a timer hides again.
 */
#include "table/hud/hand_actions.h"

#include "platform/localization.h"
#include "platform/scene/node.h"
#include "table/arrange_action.h"
#include "table/game_scene.h"

namespace gr {

std::string handActionText(const Localization& localization, std::string_view key) {
    return localization.text(key);
}

HandActionLabel::HandActionLabel(Localization& localization, std::string key)
    : localization_(localization), key_(std::move(key)) {}

void HandActionLabel::onEnable() {
    languageChanged_ = localization_.onLanguageChanged.subscribe([this] { refresh(); });
    // Subscribing alone would miss a language change made while the label was disabled, so the
    // text is also read on each enable.
    refresh();
}

void HandActionLabel::onDisable() {
    languageChanged_.reset();
}

void HandActionLabel::refresh() {
    if (TextContent* t = node().text()) t->text = handActionText(localization_, key_);
}

void HandActions::setTable(GameScene* table) {
    table_ = table;
    tableAlive_ = table != nullptr ? table->lifetime().watch() : LifetimeWatch();
}

GameScene* HandActions::table() const {
    return tableAlive_.alive() ? table_ : nullptr;
}

bool HandActions::onSortTap() {
    GameScene* t = table();
    if (t == nullptr || t->numSeats() == 0 || t->phase() == TablePhase::Dealing ||
        t->mDraggingCard != nullptr)
        return false;
    if (t->seat(GameScene::YOU)->mCards.size() < 2) return false;
    t->sort(GameScene::YOU);
    t->sortAndSwapCardPositions();
    return true;
}

int HandActions::onArrangeTap() {
    GameScene* t = table();
    return t == nullptr || t->numSeats() == 0 ? 0 : arrangeLocalHand(*t);
}

void HandActions::showMark(Node& target) {
    if (hintMark == nullptr) return;
    hintMark->setActive(true);
    hintMark->setWorldPosition(target.worldPosition());
    // Drops the timer of an earlier hint so the new one gets its full time. With hints at 0 s and
    // 1.5 s the mark hides at 3.5 s, not at 2 s.
    scheduler_.cancelInvoke(lifetime(), "hideHint");
    Node* mark = hintMark;
    // The mark is a separate node and may be destroyed before the timer fires.
    LifetimeWatch markAlive = mark->lifetime().watch();
    scheduler_.invoke(lifetime(), "hideHint", kHintTime, [mark, markAlive] {
        if (markAlive.alive()) mark->setActive(false);
    });
}

bool HandActions::onHintTap() {
    GameScene* t = table();
    if (t == nullptr || t->numSeats() == 0) return false;
    const Hint hint = localHint(*t);
    if (hint.discard != nullptr) {
        if (Node* card = cardNode(*hint.discard)) {
            showMark(*card);
            return true;
        }
    }
    if (hint.takeDiscard) {
        // With no card on the pile the mark goes to the discard target itself.
        Node* pile = t->pileTop() != nullptr ? cardNode(*t->pileTop()) : t->view().mDiscardTarget;
        if (pile != nullptr) {
            showMark(*pile);
            return true;
        }
    }
    // Nothing to suggest, so a mark left from an earlier hint is removed at once.
    if (hintMark != nullptr) hintMark->setActive(false);
    return false;
}

}  // namespace gr
