/*
 * Switches the mode window between creating and joining a private table and writes the toggles'
 * choices into GameConsts. init sets the label, the panels and the default values at once, then
 * schedules setDefaluts, which brings the toggles into line with those values. The mode that init
 * stores decides which of onCreatePvtRoom and onJoinPvtRoom has an effect; the other returns
 * without a change.
 */
#include "table/lobby/game_mode_screen.h"

#include "platform/scene/node.h"

namespace gr {

GameModeScreen::GameModeScreen(ClientContext& context, LumoUiFramework::UIEnvironment& environment)
    : ctx_(context), env_(environment) {}

void GameModeScreen::init(PvtTableMode mode) {
    mPVTmode = mode;
    LKeys label = LKeys::PLAY;
    if (mode == PvtTableMode::Create) label = LKeys::CREATEROOM;
    if (mode == PvtTableMode::Join) label = LKeys::JOINROOM;
    if (mButtonText != nullptr)
        if (TextContent* t = mButtonText->text()) t->text = ctx_.Game.GetLocTxt(label);
    if (mNormalPanel != nullptr) mNormalPanel->setActive(mode != PvtTableMode::Join);
    if (mJoinRoomUI != nullptr) mJoinRoomUI->setActive(mode == PvtTableMode::Join);
    ctx_.GameConsts.NUM_OF_PLAYERS = kDefaultSeats;
    ctx_.GameConsts.PLAYER_BET_AMOUNT = kDefaultBet;
    // A second init within the delay replaces the pending call, so the defaults are set once,
    // counted from the last init.
    ctx_.scheduler.cancelInvoke(lifetime(), "setDefaluts");
    ctx_.scheduler.invoke(lifetime(), "setDefaluts", kDefaultsDelay, [this] { setDefaluts(); });
}

void GameModeScreen::setDefaluts() {
    // The groups are cleared before the defaults are switched on, so no earlier choice stays on
    // beside them.
    for (ToggleGroup* group : {&mDefaultPlayersGrp, &mDefaultKnockGrp, &mDefaultBetGrp})
        group->SetAllTogglesOff();
    for (LobbyToggle* toggle : {mDefaultPlayers, mDefaultKnock, mDefaultBet})
        if (toggle != nullptr) toggle->setIsOn(true);
    // The default toggles' own handlers may have written their tags; the defaults are fixed.
    ctx_.GameConsts.NUM_OF_PLAYERS = kDefaultSeats;
    ctx_.GameConsts.PLAYER_BET_AMOUNT = kDefaultBet;
}

void GameModeScreen::onNumberOfPlayersChanged(const LobbyToggle& toggle) {
    // A toggle going off must not write its number over that of the toggle chosen instead.
    if (!toggle.isOn()) return;
    if (auto value = toggle.tagValue()) {
        ctx_.GameConsts.NUM_OF_PLAYERS = *value;
        env_.sound(AudioClips::ButtonTap);
    } else {
        ctx_.Game.Log("Seat toggle without a number: " + toggle.node().tag(), LogType::Warning);
    }
}

void GameModeScreen::onBidChanged(const LobbyToggle& toggle) {
    if (!toggle.isOn()) return;
    // A tag without a number leaves the stored stake as it was and is logged, with no tap sound.
    if (auto value = toggle.tagValue()) {
        ctx_.GameConsts.PLAYER_BET_AMOUNT = *value;
        env_.sound(AudioClips::ButtonTap);
    } else {
        ctx_.Game.Log("Stake toggle without a number: " + toggle.node().tag(), LogType::Warning);
    }
}

void GameModeScreen::onJoinPvtRoom() {
    if (mPVTmode != PvtTableMode::Join) return;
    ctx_.GameConsts.PLAY_MODE = PlayMode::PlayWithFriends;
    ctx_.GameConsts.PVT_TABLE_MODE = PvtTableMode::Join;
}

void GameModeScreen::onCreatePvtRoom() {
    if (mPVTmode != PvtTableMode::Create) return;
    ctx_.GameConsts.PLAY_MODE = PlayMode::PlayWithFriends;
    ctx_.GameConsts.PVT_TABLE_MODE = PvtTableMode::Create;
}

}  // namespace gr
