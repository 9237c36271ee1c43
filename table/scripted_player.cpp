#include "table/scripted_player.h"

#include "app/context.h"
#include "platform/scene/scene_tree.h"
#include "table/arrange_action.h"
#include "table/card_node.h"
#include "table/game_scene.h"

namespace gr {

ScriptedPlayer::ScriptedPlayer(GameScene& table, ScriptedPlayerOptions options)
    : table_(table), tableWatch_(table.lifetime().watch()), options_(options) {
    update_ =
        table.context().scheduler.onUpdate(lifetime_, UpdateOrder::Late, [this](double dt) { onFrame(dt); });
}

void ScriptedPlayer::onFrame(double dt) {
    if (!tableWatch_.alive()) {
        update_.reset();
        return;
    }
    if (!table_.isLocalTurn()) {
        idle_ = 0;
        return;
    }
    idle_ += dt;
    if (idle_ + 1e-9 < options_.thinkTime) return;
    if (act()) idle_ = 0;
}

bool ScriptedPlayer::act() {
    if (!tableWatch_.alive() || !table_.isLocalTurn()) return false;
    const TablePhase phase = table_.phase();
    if (phase != TablePhase::FirstPick && phase != TablePhase::Turns) return false;
    Player* me = table_.seat(GameScene::YOU);
    // After a knock the table throws the knock card itself and ends the hand.
    if (!me || table_.isAnyoneKnocked()) return false;
    if (me->mIsCardTaken) {
        throwOrKnock();
        return true;
    }
    Card* top = table_.pileTop();
    const Hint hint = getHint(me->mCards, top);
    const bool mayTake = top && me->mCanTakeDiscard && table_.mCanTakeDiscardCard;
    if (mayTake && hint.takeDiscard) {
        take(top);
    } else if (me->mIsFirstPick) {
        tap(table_.view().mPassButton, {0, 0}, [&] { table_.onPass(); });
        if (!me->mIsFirstPick) ++counts_.passes;
    } else {
        tap(table_.view().mDeckStack, {0, 0}, [&] { table_.onDeckTap(); });
        if (me->mIsCardTaken) ++counts_.stockDraws;
    }
    return true;
}

void ScriptedPlayer::tap(Node* node, Vec2 local, const std::function<void()>& direct) {
    SceneTree* tree = node ? node->tree() : nullptr;
    if (!options_.pointerTaps || !tree || !node->activeInHierarchy()) {
        direct();
        return;
    }
    const Vec2 at = node->localToWorld(local);
    Node* hit = tree->hitTest(at);
    if (!hit || (hit != node && !hit->isDescendantOf(*node))) {
        ++counts_.missedTaps;
        direct();
        return;
    }
    tree->pointerDown(at);
    tree->pointerUp(at);
}

namespace {
// The part of a hand card the next card leaves visible.
constexpr Vec2 kVisibleCardPart{-kCardSize.x / 2 + 15, 0};
}  // namespace

void ScriptedPlayer::take(Card* top) {
    // A tap on the pile's card takes it.
    tap(cardNode(*top), {0, 0}, [&] { table_.onCardTap(top); });
    if (table_.pileTop() != top) ++counts_.upcardsTaken;
}

void ScriptedPlayer::throwOrKnock() {
    Player& me = *table_.seat(GameScene::YOU);
    if (options_.arrange) {
        const int drags = arrangeLocalHand(table_);
        counts_.drags += drags;
        // The cards glide to their new places; the next move waits for them, as a person's eye would.
        if (drags > 0) return;
    }
    if (options_.knock && table_.view().mKnockButton && table_.view().mKnockButton->isActive()) {
        tap(table_.view().mKnockButton, {0, 0}, [&] { table_.onKnock(); });
        if (me.mIsKnocked) ++counts_.knocks;
        return;
    }
    Card* card = bestThrowable(me.mCards);
    if (!card) return;
    if (!card->mSelected) tap(cardNode(*card), kVisibleCardPart, [&] { table_.onCardTap(card); });
    // The pile's top card covers the pile; a tap on it discards as well once the hand has drawn.
    tap(table_.view().mDiscardTarget, {0, 0}, [&] { table_.onDiscardPileTap(); });
    if (me.mCards.size() < GameScene::NUM_OF_CARDS + 1) ++counts_.discards;
}

}  // namespace gr
