/*
 * Runs the lobby's stakes, statistics and ways into a table. A play tap stores its mode in
 * GameConsts and opens the stake window; onChooseBetAmount reads the mode back, stores the stake
 * and goes on to loadGameSceneEx or to the create-or-join window. loadGameSceneEx checks the
 * connection for modes other than Offline, then the coins, and either loads the table scenes or
 * shows a dialog. Backend, session, ads and free chips may be null. Callbacks that can outlive the
 * lobby hold a LifetimeWatch and test it before they touch the object.
 */
#include "table/lobby/intro_scene_ex.h"

#include <cstdio>

#include "platform/scene/node.h"
#include "table/lobby/lobby_stakes.h"
#include "ui/dialog_box.h"
#include "ui/ui_controller.h"
#include "ui/ui_flash_animation.h"

namespace gr {

namespace {

void setLabel(Node* node, const std::string& value) {
    // A label the layout did not provide is skipped, so callers need not test their nodes.
    if (node == nullptr) return;
    if (TextContent* t = node->text()) t->text = value;
}

}  // namespace

IntroSceneEx::IntroSceneEx(const LobbyServices& services)
    : ctx_(services.context),
      mIntroSceneComp(services.mIntroSceneComp),
      scenes_(services.scenes),
      ads_(services.ads),
      backend_(services.backend),
      session_(services.session),
      freeChips_(services.freeChips) {}

std::string IntroSceneEx::text(LKeys key) const {
    return ctx_.Game.GetLocTxt(key);
}

void IntroSceneEx::onEnable() {
    // Covers a setup that ends while the lobby is shown. One that ended earlier sends no event to
    // this subscription, so the test at the end of onEnable reads the won count for it.
    if (backend_ != nullptr)
        setupComplete_ = backend_->onPlayfabSetupCompleteEvent().subscribe(
            [this](bool success) { OnPlayfabSetupComplete(success); });
    updateBetAmounts();
    // The local record's counts show at once; the backend's won count replaces them once it is read.
    updatePlayerStats();
    if (backend_ != nullptr && backend_->setupCompleted()) SetupGameSpecificStats();
}

void IntroSceneEx::onDisable() {
    // A lobby that is not enabled no longer reacts to the setup; onEnable subscribes again.
    setupComplete_.reset();
}

void IntroSceneEx::updateBetAmounts() {
    setLabel(mOnlineBetText, std::to_string(onlineBetAmount(ctx_)));
    setLabel(mPWFBetText, std::to_string(PWFbetAmount(ctx_)));
}

void IntroSceneEx::OnPlayfabSetupComplete(bool) {
    SetupGameSpecificStats();
}

void IntroSceneEx::SetupGameSpecificStats() {
    if (backend_ == nullptr) return;
    const std::string key(GameConsts::PLAYERDATA_GAMESWONCOUNT);
    // The answer may come after this object is gone. The callback holds the watch by value and
    // tests it before it uses any member.
    LifetimeWatch alive = lifetime().watch();
    backend_->GetUserData(key, [this, alive, key](std::optional<std::string> value) {
        if (!alive.alive()) return;
        if (value) {
            int won = 0;
            try {
                size_t used = 0;
                won = std::stoi(*value, &used);
                // stoi stops at the first character that is no digit: "12abc" gives 12 with used
                // at 2 of 5, and is counted as 0 instead.
                if (used != value->size()) won = 0;
            } catch (const std::exception&) {
                won = 0;  // not a number (or out of range): counted as none
            }
            ctx_.PlayerProfile.setGamesWon(won);
        } else {
            ctx_.PlayerProfile.setGamesWon(0);
            if (backend_ != nullptr) backend_->UpdateUserData(key, "0");
        }
        updatePlayerStats();
    });
}

// One win in three games gives "33.33%". With no games played the division is skipped and the text
// is "0.00%".
std::string IntroSceneEx::winPercentText(int gamesWon, int gamesPlayed) {
    const double percent =
        gamesPlayed > 0 ? static_cast<double>(gamesWon) / static_cast<double>(gamesPlayed) * 100.0 : 0.0;
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%.2f%%", percent);
    return buffer;
}

void IntroSceneEx::updatePlayerStats() {
    const int played = ctx_.PlayerProfile.gamesPlayed();
    const int won = ctx_.PlayerProfile.gamesWon();
    setLabel(mGamePlayedText, std::to_string(played));
    setLabel(mGameWonText, std::to_string(won));
    setLabel(mWinPercentText, winPercentText(won, played));
    if (backend_ == nullptr) return;
    LifetimeWatch alive = lifetime().watch();
    backend_->GetLeaderboardAroundPlayer(
        std::string(Game::HIGHSCORELEADERBOARD), 1, [this, alive](std::vector<int> positions) {
            if (!alive.alive() || positions.empty()) return;
            // Positions count from 0, so the first place is shown as "#1". An empty answer leaves
            // the label as it was.
            setLabel(mLeaderboardRankText, "#" + std::to_string(positions.front() + 1));
        });
}

void IntroSceneEx::onPlayOnlineTap() {
    // Without a session the tap does nothing, and a newer version stops it before the stake window
    // opens.
    if (session_ == nullptr || session_->CheckIfNewVersionAvailable()) return;
    onChangeBetTap(PlayMode::Online);
}

void IntroSceneEx::onPWFTap() {
    if (session_ == nullptr || session_->CheckIfNewVersionAvailable()) return;
    onChangeBetTap(PlayMode::PlayWithFriends);
}

void IntroSceneEx::onChangeBetTap(PlayMode mode) {
    // Stored before the window opens, because onChooseBetAmount learns from it which stake is
    // being chosen.
    ctx_.GameConsts.PLAY_MODE = mode;
    mIntroSceneComp.ShowWindow(UIWindows::BetSelectionWindow);
}

void IntroSceneEx::onChooseBetAmount(int val) {
    // PlayWithFriends goes on to the create-or-join window and Online straight to a table. In
    // another mode the value is not stored and the window just closes.
    const PlayMode mode = ctx_.GameConsts.PLAY_MODE;
    if (mode == PlayMode::PlayWithFriends) {
        setPWFbetAmount(ctx_, val);
        // The create-or-join window opens once the stake window has closed: a window asked for while
        // another is still closing would be dropped.
        LifetimeWatch alive = lifetime().watch();
        mIntroSceneComp.HideWindow(UIWindows::BetSelectionWindow, [this, alive] {
            if (alive.alive()) onPlayWithFriends();
        });
    } else {
        mIntroSceneComp.HideWindow(UIWindows::BetSelectionWindow);
        if (mode == PlayMode::Online) {
            // The stake is stored before the load, so it is in place when the table scenes open.
            setOnlineBetAmount(ctx_, val);
            loadGameSceneEx(PlayMode::Online);
        }
    }
    updateBetAmounts();
}

void IntroSceneEx::showDialog(LKeys title, const std::string& body) {
    // Without a dialog box the message is dropped, while the caller still stops. The empty
    // callback is enough because OK has nothing to do.
    if (auto* box = mIntroSceneComp.dialogBox())
        box->Show(text(title), body, text(LKeys::OK), [](bool, bool) {});
}

bool IntroSceneEx::checkConnection() {
    if (ctx_.Game.isConnectedToInternet()) return true;
    showDialog(LKeys::ALERT, text(LKeys::CHECKCONNECTION));
    return false;
}

void IntroSceneEx::loadGameSceneEx(PlayMode mode) {
    // The mode stays set even if a check below turns the player back. Offline skips the connection
    // check but not the coin check, and a balance of exactly the minimum is enough.
    ctx_.GameConsts.PLAY_MODE = mode;
    if (mode != PlayMode::Offline && !checkConnection()) return;
    const int min = getMinimumCoinsReqToPlay(ctx_, mode);
    if (ctx_.PlayerProfile.totalCoins() >= min) {
        loadTableScenes(scenes_);
        return;
    }
    showNotEnoughCoins(min);
}

// Makes the same checks as loadGameSceneEx but ends in a window instead of a table. Creating a
// room from there runs them again, as the connection or the balance may have changed by then.
void IntroSceneEx::onPlayWithFriends() {
    if (!checkConnection()) return;
    const int min = getMinimumCoinsReqToPlay(ctx_, PlayMode::PlayWithFriends);
    if (ctx_.PlayerProfile.totalCoins() >= min) {
        mIntroSceneComp.ShowWindow(UIWindows::PlayWithFrndsWindow);
        return;
    }
    showNotEnoughCoins(min);
}

void IntroSceneEx::showNotEnoughCoins(int min) {
    auto* box = mIntroSceneComp.dialogBox();
    if (box == nullptr) return;
    const std::string head = text(LKeys::NOTENOUGHCOINS) + "\n" + text(LKeys::MINCOINSREQ) +
                             " <size=40> <color=#FFFF00>" + std::to_string(min) + "</color></size>";
    // A video is offered only when one is ready; otherwise the dialog just states the minimum.
    if (ads_ != nullptr && ads_->isRewardedVideoReady()) {
        LifetimeWatch alive = lifetime().watch();
        box->Show(
            text(LKeys::ALERT), head + "\n" + text(LKeys::CHANCETOEARNCOINS), text(LKeys::GET),
            text(LKeys::LATER),
            [this, alive](bool response, bool didCancel) {
                // Dismissing the dialog counts as a refusal, even with a positive response. The
                // watch is tested again when the video ends, since the lobby may go away while it
                // plays.
                if (!alive.alive() || !response || didCancel || ads_ == nullptr) return;
                ads_->showRewardedVideo([this, alive](bool completed, int reward) {
                    if (alive.alive()) onRewardedVideoDone(completed, reward);
                });
            },
            false, false, false);
        return;
    }
    box->Show(text(LKeys::ALERT), head + " Coins\n", text(LKeys::OK), [](bool, bool) {});
}

void IntroSceneEx::onRewardedVideoDone(bool completed, int reward) {
    // A video broken off earns nothing and leaves the free chips animation alone.
    if (!completed) return;
    LumoUiFramework::ShowFreeCoinsReward(mIntroSceneComp.dialogBox(), ctx_, reward);
    if (freeChips_ != nullptr) {
        // Asked after the reward, so the animation tells whether yet another video is ready.
        const bool another = ads_ != nullptr && ads_->isRewardedVideoReady();
        freeChips_->Play(another ? "FreeChips" : "DisableFreeChips", true);
    }
}

void IntroSceneEx::onCreatePrivateRoom() {
    ctx_.GameConsts.PLAY_MODE = PlayMode::PlayWithFriends;
    ctx_.GameConsts.PVT_TABLE_MODE = PvtTableMode::Create;
    loadGameSceneEx(PlayMode::PlayWithFriends);
}

void IntroSceneEx::onJoinPrivateRoom() {
    // SetReadOnly may have locked the field for an earlier invitation; a player who joins by hand
    // must be able to type.
    if (mRoomcodeField != nullptr) mRoomcodeField->interactable = true;
    mIntroSceneComp.ShowWindow(UIWindows::GameModeSelWindow);
}

// Differs from loadGameSceneEx just in the case of its first letter: this one joins a private
// table by its code. The two modes are set before the code is tested, so they stay set when a
// dialog turns the code down.
void IntroSceneEx::LoadGameSceneEx(const std::string& code) {
    ctx_.GameConsts.PVT_TABLE_MODE = PvtTableMode::Join;
    ctx_.GameConsts.PLAY_MODE = PlayMode::PlayWithFriends;
    // Tested before the length, since an empty code is also too short and would get the other
    // message.
    if (code.empty()) {
        showDialog(LKeys::ALERT, text(LKeys::EMPTYROOMCODE));
        return;
    }
    if (code.size() < static_cast<size_t>(RoomCodeField::kCharacterLimit)) {
        showDialog(LKeys::ALERT, text(LKeys::ENTERVALIDROOMCODE));
        return;
    }
    // Stored once the length has passed, so a refused code does not replace the one kept before.
    ctx_.GameConsts.PVT_ROOM_CODE = code;
    if (!checkConnection()) return;
    getMinimumCoinsReqToPlay(ctx_, PlayMode::PlayWithFriends);
    // The version check shows its own notice; a friend's table is joined either way.
    if (session_ != nullptr) session_->CheckIfNewVersionAvailable();
    loadTableScenes(scenes_);
}

std::string LobbyRoomCodeInput::RoomCode() const {
    // A missing field reads as an empty code, which LoadGameSceneEx answers with its dialog for an
    // empty one.
    return lobby_.mRoomcodeField != nullptr ? lobby_.mRoomcodeField->text() : std::string();
}

void LobbyRoomCodeInput::SetRoomCode(const std::string& code) {
    if (lobby_.mRoomcodeField != nullptr) lobby_.mRoomcodeField->setText(code);
}

void LobbyRoomCodeInput::SetReadOnly(bool readOnly) {
    if (lobby_.mRoomcodeField != nullptr) lobby_.mRoomcodeField->interactable = !readOnly;
    // A locked code is an invitation's: the window opens on the join page, not the create settings.
    if (readOnly && lobby_.showJoinPage) lobby_.showJoinPage();
}

bool LobbyRoomCodeInput::IsReadOnly() const {
    // With no field there is nothing to type into, so it counts as read-only.
    return lobby_.mRoomcodeField == nullptr || !lobby_.mRoomcodeField->interactable;
}

}  // namespace gr
