#include "table/scripted_player.h"

#include "app/context.h"
#include "table/arrange_action.h"
#include "table/game_scene.h"

namespace gr {

ScriptedPlayer::ScriptedPlayer(GameScene& table, ScriptedPlayerOptions options)
    : table_(table), tableWatch_(table.lifetime().watch()), options_(options) {
    update_ = table.context().scheduler.onUpdate(lifetime_, UpdateOrder::Late, [this](double dt) { onFrame(dt); });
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
        table_.onPass();
        if (!me->mIsFirstPick) ++counts_.passes;
    } else {
        table_.onDeckTap();
        if (me->mIsCardTaken) ++counts_.stockDraws;
    }
    return true;
}

void ScriptedPlayer::take(Card* top) {
    // A tap on the pile's card takes it.
    table_.onCardTap(top);
    if (table_.pileTop() != top) ++counts_.upcardsTaken;
}

void ScriptedPlayer::throwOrKnock() {
    Player& me = *table_.seat(GameScene::YOU);
    if (options_.arrange) counts_.drags += arrangeLocalHand(table_);
    if (options_.knock && table_.view().mKnockButton && table_.view().mKnockButton->isActive()) {
        table_.onKnock();
        if (me.mIsKnocked) ++counts_.knocks;
        return;
    }
    Card* card = bestThrowable(me.mCards);
    if (!card) return;
    if (!card->mSelected) table_.onCardTap(card);
    table_.onDiscardPileTap();
    if (me.mCards.size() < GameScene::NUM_OF_CARDS + 1) ++counts_.discards;
}

}  // namespace gr
