// The main menu's windows and rewards: profile and its edit window, logout, free coins by video, the
// wheel's window, the rate request, sharing, settings, news, links and the static windows.
#include <regex>
#include <string>

#include "app/context.h"
#include "app/sound/sound_manager.h"
#include "platform/scene/node.h"
#include "platform/scene/text_markup.h"
#include "platform/scheduler.h"
#include "ui/dialog_box.h"
#include "ui/intro_screen_ui_controller.h"
#include "ui/menu/fortune_wheel_manager.h"
#include "ui/menu/menu_rules.h"
#include "ui/ui_environment.h"

namespace gr::LumoUiFramework {

namespace {
const char* boolText(bool v) {
    return v ? "True" : "False";
}
constexpr double kShareToastTime = 2.0;
}  // namespace

// The connection is tested first, and the short circuit means a player who is offline never
// reaches the login check. The windows that need an account call this before they open, so a false
// result leaves the menu as it was.
bool IntroScreenUIController::onlineFeatureGate() {
    return CheckIfConnectedToInternet(true) && CheckIfLoggedInToCurrentSession(true);
}

// Links from this file go through here, so the address is checked before the platform opener sees
// it. A missing opener or an address that fails IsValidURL is logged and returns false; otherwise
// the result is whatever the opener reports.
bool IntroScreenUIController::openLink(const std::string& url) {
    if (!services_ || services_->urlOpener == nullptr || !ExtensionUtils::IsValidURL(url)) {
        env_.game.Log("OpenURL refused " + url, LogType::Warning);
        return false;
    }
    return services_->urlOpener->OpenURL(url);
}

// ---------------------------------------------------------------- profile

void IntroScreenUIController::ShowPlayerProfileWindow() {
    // Nothing is filled in unless the gate passes. The window is then opened first and its labels,
    // picture and level are set on it afterwards, the level last because it arrives through a
    // callback.
    if (!onlineFeatureGate()) return;
    ShowWindow(UIWindows::ProfileWindow);
    ClientContext& ctx = context();
    if (updateProfileButton != nullptr)
        updateProfileButton->setActive(ctx.PlayerPreference.loginType() != LoginType::Facebook);
    // The name is player input, so its markup is escaped and a name holding a tag is shown as
    // typed instead of styling the label.
    setText(profileWindowPlayerNameLabel, escapeMarkup(ctx.PlayerProfile.playerName()));
    setText(profileWindowPlayerCoinsLabel, std::to_string(ctx.PlayerProfile.totalCoins()));
    setText(profileWindowGamePlayedStatsLabel, std::to_string(ctx.PlayerProfile.gamesPlayed()));
    const std::string picture = localProfilePicture();
    // An empty path means there is no local picture. The sprite then keeps its current content and
    // the loader is not switched off here.
    if (!picture.empty()) {
        if (profileWindowPlayerProfileSprite != nullptr)
            profileWindowPlayerProfileSprite->setContent(PictureContent{picture, {}, Color::white()});
        if (profileLoader != nullptr) profileLoader->setActive(false);
    }
    // Cleared before the request so that the level from an earlier opening is not on show while
    // the new one is awaited.
    setText(profileWindowPlayerLevelLabel, "");
    env_.game.GetPlayerLevel(
        [this, alive = lifetime().watch()](int curLevel, float normalizedXP, bool didLevelup) {
            // The answer may come after the controller has been destroyed. The watch is tested
            // before any member is touched, since this would then dangle; the other callbacks in
            // this file that capture a watch follow the same rule.
            if (!alive.alive()) return;
            setText(profileWindowPlayerLevelLabel, loc(LKeys::LEVEL) + ": " + std::to_string(curLevel));
            env_.game.Log("OnPlayerXPModified curLevel " + std::to_string(curLevel) + " normalizedXP " +
                          std::to_string(normalizedXP) + " didLevelup " + boolText(didLevelup) +
                          " curXpBarVal " + std::to_string(profileWindowProfileLevelSlider));
            // An earlier bar animation may still be running if the window was reopened quickly. It
            // is stopped so that two tweens do not write the slider field in turn.
            xpTween_.kill();
            // The bar starts from the value it last reached, not from zero. Going from 0.2 to 0.7
            // takes 1.0, while a drop such as 0.8 to 0.1, as after a new level, takes only 0.1, so
            // the backward move is barely seen.
            const float from = profileWindowProfileLevelSlider;
            TweenOptions options;
            options.delay = 0.5;
            xpTween_ = env_.scheduler.tween<float>(
                lifetime(), from, normalizedXP, normalizedXP >= from ? 1.0 : 0.1, Ease::InCubic,
                [this](float v) { profileWindowProfileLevelSlider = v; }, {}, options);
        });
}

// Brings the edit window in line with the stored avatar and name. It reads the current index, so
// ShowUpdateProfileWindow calls it after noting that index for a later cancel.
void IntroScreenUIController::rebuildUpdateAvatars() {
    const int index = guestAvatarIndex();
    // Passing no selection first repaints the whole set as unselected, so a highlight left by an
    // earlier visit cannot remain beside the current one.
    paintAvatars(updateGuestAvatars, nullptr);
    setText(updateGuestNameInputField, context().PlayerProfile.playerName());
    if (index < 0) {
        env_.game.Log("Error. guestAvatarIndex is invalid " + std::to_string(index), LogType::Error);
        return;
    }
    // The match is on the avatar's own index field, not on its position in the container, so the
    // two need not agree.
    for (auto& a : updateGuestAvatars)
        if (a.index == index) paintAvatars(updateGuestAvatars, &a);
}

// The windows are chained: the edit window opens when the profile window has finished hiding, and
// the list is scrolled to its start only once the edit window is shown.
void IntroScreenUIController::ShowUpdateProfileWindow() {
    updateAvatarScroll = kAvatarScrollStart;
    HideWindow(UIWindows::ProfileWindow, guarded([this] {
                   ShowWindow(UIWindows::UpdateProfileWindow,
                              guarded([this] { scrollAvatars(updateAvatarScroll, updateAvatarScrollView); }));
               }));
    // Keeps the avatar index from before editing. SelectUpdateAvatar may change the choice while
    // the window is open, and CloseUpdateProfileWindow writes this value back.
    tmpGuestAvatarIndex = guestAvatarIndex();
    rebuildUpdateAvatars();
}

// Records the choice while the player is still editing; the index travels as decimal text, so
// avatar 3 becomes "3". UpdateAvatarUrl is not called until UpdateProfile runs on submit.
void IntroScreenUIController::SelectUpdateAvatar(Node* spriteBG, int index) {
    chooseAvatar(updateGuestAvatars, spriteBG, index);
    if (services_->backend != nullptr) services_->backend->profileURL = std::to_string(index);
    env_.game.Log("SelectUpdateAvatar " + std::to_string(index));
}

void IntroScreenUIController::SubmitUpdateUserName() {
    UpdateProfile(textOf(updateGuestNameInputField));
}

// Validates first and changes nothing until both checks have passed, so a rejected submit leaves
// the edit window open with the stored name untouched. On success the name goes to the profile,
// the backend when there is one, the preferences and the menu header, and the profile window is
// then reopened with the new values.
void IntroScreenUIController::UpdateProfile(const std::string& rawName) {
    const std::string name = CleanGuestName(rawName);
    env_.game.Log("SubmitUserName " + std::to_string(guestAvatarIndex()));
    if (guestAvatarIndex() == -1) {
        alert(LKeys::CHOOSESUITABLEAVATAR);
        return;
    }
    // The length is measured after CleanGuestName, so stripped characters do not count: "a!!!" is
    // one character long here.
    if (name.size() < kMinGuestNameLength) {
        alert(LKeys::PLAYERNAMEERROR);
        return;
    }
    ClientContext& ctx = context();
    ctx.PlayerProfile.setPlayerName(name);
    if (MenuBackend* backend = services_->backend) {
        backend->UpdateAvatarUrl(std::to_string(guestAvatarIndex()));
        backend->UpdateDisplayName(name);
    }
    ctx.PlayerPreference.setPlayerName(name);
    refreshMenuPicture();
    // The header has room for a short name only, so it gets the shortened first word. LiteralText
    // comes last, because cutting text that was already escaped could split an escape.
    setText(mainMenuProfileNameLabel, LiteralText(HeaderName(name)));
    HideWindow(UIWindows::UpdateProfileWindow, guarded([this] { ShowPlayerProfileWindow(); }));
}

void IntroScreenUIController::CloseUpdateProfileWindow() {
    env_.game.Log("CloseUpdateProfileWindow ");
    // Cancelling puts back the index saved by ShowUpdateProfileWindow, before the profile window
    // is opened again and reads its picture.
    avatarIndexSlot() = tmpGuestAvatarIndex;
    HideWindow(UIWindows::UpdateProfileWindow, guarded([this] { ShowPlayerProfileWindow(); }));
}

// Logging out needs the player's confirmation, so without a dialog box nothing happens at all, and
// the cancel answer leaves the session as it is.
void IntroScreenUIController::LogOutFromPlayfab() {
    if (dialogBox_ == nullptr) return;
    dialogBox_->Show(
        loc(LKeys::ALERT), loc(LKeys::AREYOUSURETOLOGOUT), loc(LKeys::LOGOUT), loc(LKeys::CANCEL),
        [this, alive = lifetime().watch()](bool logout, bool) {
            if (!alive.alive() || !logout) return;
            // The stored flag is cleared before the login screen appears, and the guest name field
            // is emptied so that the next player does not start with the previous name.
            context().PlayerPreference.setIsLoggedIn(false);
            setText(guestNameInputField, "");
            HideWindow(UIWindows::ProfileWindow);
            env_.game.Log("Show login screen again");
            ShowScreen(UIScreens::LoginScreen, guarded([this] { ShowLoginScreenButtons(); }), false);
            // Listens again for the backend's setup result, so that the login made from this
            // screen reaches OnPlayfabSetupComplete. The subscription is kept in a member, because
            // a local one would end with this callback.
            if (services_->backend != nullptr)
                setupComplete_ = services_->backend->onPlayfabSetupCompleteEvent.subscribe(
                    [this](bool ok) { OnPlayfabSetupComplete(ok); });
        },
        false, false, false);
}

// ---------------------------------------------------------------- free coins

void IntroScreenUIController::onShowRewardAd() {
    env_.sound(AudioClips::ButtonTap);
    if (!CheckIfConnectedToInternet(true)) return;
    MenuAds* ads = services_->ads;
    if (ads == nullptr || !ads->rewardVideoReady() || dialogBox_ == nullptr) return;
    const int coins = env_.game.currentGameData().rewardAdCoins;
    dialogBox_->Show(
        loc(LKeys::FREECOINS),
        loc(LKeys::WATCHVIDEOMSG) + " " + std::to_string(coins) + " " + loc(LKeys::COINS) + ".",
        loc(LKeys::OK), loc(LKeys::CANCEL),
        [this, alive = lifetime().watch()](bool ok, bool) {
            if (alive.alive() && ok) ShowRewardAd();
        },
        false, false, false);
}

void IntroScreenUIController::ShowRewardAd() {
    env_.sound(AudioClips::ButtonTap);
    MenuAds* ads = services_->ads;
    // Readiness is asked again although onShowRewardAd has checked it, because the video may have
    // expired while the dialog was open.
    const bool ready = ads != nullptr && ads->rewardVideoReady();
    env_.game.Log(std::string("ShowRewardAd ") + boolText(ready));
    if (!ready) {
        setFreeChips("DisableFreeChips");
        return;
    }
    ads->ShowRewardVideo([this, alive = lifetime().watch()](bool completed, int reward) {
        if (!alive.alive()) return;
        // Coins are granted only for a completed video, and the amount is the one reported by the
        // callback. The button state is refreshed either way, since playing has used up the loaded
        // video and the next may not be ready.
        if (completed) ShowFreeCoinsReward(dialogBox_, context(), reward);
        OnRewardAdLoaded(services_->ads != nullptr && services_->ads->rewardVideoReady());
    });
}

void IntroScreenUIController::ShowFreeRewardWindow() {
    env_.sound(AudioClips::ButtonTap);
    ShowWindow(UIWindows::DailyRewardWindow);
    if (freeRewardManager != nullptr) freeRewardManager->Init();
}

// ---------------------------------------------------------------- rate and share

void IntroScreenUIController::Rate() {
    PlayerPreference& prefs = context().PlayerPreference;
    Game& game = env_.game;
    const int launchCount = prefs.launchCount();
    game.logger().log("Rate......!!!!!" + std::to_string(launchCount) + " PlayerPreference.didRate " +
                      boolText(prefs.didRate()) + " rem " + std::to_string(launchCount % 3));
    if (!ShouldAskToRate(launchCount, reachable(), prefs.didRate(), game.didShowRateUsDialog)) return;
    if (dialogBox_ == nullptr) return;
    // Set before the dialog opens and whatever the answer, so "later" also silences the request
    // for the rest of the run. It comes after the dialog check, so a request that could not be
    // shown does not count.
    game.didShowRateUsDialog = true;
    dialogBox_->Show(
        services_->productName, loc(LKeys::RATEUSREQUEST), loc(LKeys::RATENOW), loc(LKeys::LATER),
        [this, alive = lifetime().watch()](bool rateNow, bool) {
            if (!alive.alive()) return;
            // Both answers are reported, so this stands before the test that acts on a yes.
            sendEvent("RateUs", "RateUs", rateNow ? "true" : "false");
            if (rateNow) RateNow();
        },
        false, false, false);
}

void IntroScreenUIController::RateNow() {
    if (!CheckIfConnectedToInternet(true)) return;
    // Marked as rated as soon as the player goes ahead with a connection; ShouldAskToRate returns
    // false while this flag is set.
    context().PlayerPreference.setDidRate(true);
    const std::string& id = env_.game.currentGameData().bundleIdentifier;
    env_.game.logger().log("RateMe..........!!!!!" + id);
    if (!services_->storeHost.empty()) openLink(services_->storeHost + "/store/apps/details?id=" + id);
    incrementAchievement("rateus");
}

// Puts the invitation text on the clipboard for the player to paste elsewhere, then tells by toast
// whether the copy worked. Without a backend the message part is empty and the rest of the text is
// still copied.
void IntroScreenUIController::ShareOnFacebook() {
    if (!CheckIfConnectedToInternet(true)) return;
    // Sharing through the social network is not part of this client; every login shares the same way.
    const std::string& title = env_.game.currentGameData().gameTitle;
    sendEvent("ShareGame", "ShareGame", "true");
    const std::string message =
        services_->backend != nullptr ? services_->backend->shareMessage() : std::string();
    const std::string text = "Hi there,\n\nCheck this Game out. \n" + title +
                             ", It's Super Fun! \n\n Please download and install the Game:\n" + message +
                             "\n\nThanks.";
    env_.game.Log("Share Check out " + title);
    const bool copied = services_->clipboard != nullptr && services_->clipboard->SetText(text);
    if (dialogBox_ != nullptr)
        dialogBox_->ShowToastMessage(env_.localization.text(copied ? kShareCopiedKey : kShareNotCopiedKey),
                                     kShareToastTime);
}

// ---------------------------------------------------------------- settings

void IntroScreenUIController::ShowSettingsScreen() {
    ShowScreen(UIScreens::SettingsScreen, {}, false);
    UpdateSelectedLangColor();
    PlayerPreference& prefs = context().PlayerPreference;
    if (toggleMusicTickMark != nullptr) toggleMusicTickMark->setActive(prefs.isMusicEnabled());
    if (toggleSFXTickMark != nullptr) toggleSFXTickMark->setActive(prefs.isSFXEnabled());
}

// Paints the whole row on each call, so the button of the former language loses its highlight in
// the same pass. Buttons missing from the layout are skipped.
void IntroScreenUIController::UpdateSelectedLangColor() {
    const std::pair<Node*, LanguageCode> buttons[] = {
        {langButtonEnglish, LanguageCode::en}, {langButtonFrench, LanguageCode::fr},
        {langButtondeutsch, LanguageCode::de}, {langButtonSpanish, LanguageCode::es},
        {langButtonItalian, LanguageCode::it}, {langButtonPortugues, LanguageCode::pt}};
    const std::string_view current = env_.localization.language();
    for (const auto& [button, code] : buttons) {
        if (button == nullptr) continue;
        button->setColor(toString(code) == current ? langSelectedColor : langDeselectedColor);
    }
}

// With a sound manager the switch is left to it, and flipping the preference here as well would
// undo its change. The tick is read back from the preference afterwards, so it shows the stored
// state and not a guess.
void IntroScreenUIController::ToggleMusic() {
    PlayerPreference& prefs = context().PlayerPreference;
    if (services_->sound != nullptr)
        services_->sound->ToggleMusic();
    else
        prefs.setIsMusicEnabled(!prefs.isMusicEnabled());
    if (toggleMusicTickMark != nullptr) toggleMusicTickMark->setActive(prefs.isMusicEnabled());
}

// Works as ToggleMusic does, for the effects preference and its own tick.
void IntroScreenUIController::ToggleSFX() {
    PlayerPreference& prefs = context().PlayerPreference;
    if (services_->sound != nullptr)
        services_->sound->ToggleFX();
    else
        prefs.setIsSFXEnabled(!prefs.isSFXEnabled());
    if (toggleSFXTickMark != nullptr) toggleSFXTickMark->setActive(prefs.isSFXEnabled());
}

// ---------------------------------------------------------------- news

void IntroScreenUIController::ShowTitleNewsWindow() {
    if (!onlineFeatureGate() || services_->backend == nullptr) return;
    // The loading screen is given a callback that closes the news window, so the player is not
    // left with an empty window if loading is ended from there.
    if (dialogBox_ != nullptr)
        dialogBox_->ShowLoadingScreen(loc(LKeys::FETCHINGNEWS), true,
                                      guarded([this] { HideWindow(UIWindows::TitleNewsWindow); }));
    ShowWindow(UIWindows::TitleNewsWindow);
    // The texts of an earlier visit are cleared so they do not pass for fresh news while the
    // request runs.
    setText(titleNewsTitleText, "");
    setText(titleNewsBodyText, "");
    services_->backend->GetTitleNews(
        [this, alive = lifetime().watch()](bool ok, const std::string& title, const std::string& body) {
            if (!alive.alive()) return;
            // Taken down before the result is looked at, so the loading screen goes away on
            // failure too and does not cover the alert below.
            if (dialogBox_ != nullptr) dialogBox_->HideLoadingScreen();
            if (ok) {
                setText(titleNewsTitleText, title);
                setText(titleNewsBodyText, body);
                return;
            }
            if (dialogBox_ == nullptr) {
                HideWindow(UIWindows::TitleNewsWindow);
                return;
            }
            // With no news the window closes once the alert is answered, whichever way; without a
            // dialog box it closed at once above.
            dialogBox_->Show(loc(LKeys::ALERT), loc(LKeys::NONEWS), loc(LKeys::OK),
                             [this, alive2 = lifetime().watch()](bool, bool) {
                                 if (alive2.alive()) HideWindow(UIWindows::TitleNewsWindow);
                             });
        });
}

// The address is the text between the link tags, taken from the first capture group, and not an
// attribute. An item without such a link, or with text that is no valid address, ignores the
// click.
void IntroScreenUIController::onNewsItemClick(const std::string& contentText) {
    static const std::regex kLink("<link=\"name\">(.*)</link>");
    std::smatch match;
    if (!std::regex_search(contentText, match, kLink)) return;
    const std::string url = match[1].str();
    if (ExtensionUtils::IsValidURL(url)) openLink(url);
}

// ---------------------------------------------------------------- other windows and links

void IntroScreenUIController::ShowStoreWindow() {
    if (onlineFeatureGate()) ShowWindow(UIWindows::StoreWindow);
}
void IntroScreenUIController::ShowFriendsWindow() {
    if (onlineFeatureGate()) ShowWindow(UIWindows::FriendsWindow);
}
void IntroScreenUIController::closeFriendWindow() {
    HideWindow(UIWindows::FriendsWindow);
    // The friends list may still be loading when the player leaves, so its loading screen is
    // removed along with the window.
    if (dialogBox_ != nullptr && dialogBox_->showingDialog()) dialogBox_->HideLoadingScreen();
}
void IntroScreenUIController::ShowLeaderboardWindow() {
    if (onlineFeatureGate()) ShowWindow(UIWindows::LeaderboardWindow);
}
void IntroScreenUIController::ShowAchievementsWindow() {
    if (onlineFeatureGate()) ShowWindow(UIWindows::AchievementsWindow);
}
void IntroScreenUIController::ShowFacebookInviteWindow() {
    // Inviting needs a Facebook login, so other login types are turned away silently, before the
    // gate can check anything.
    if (context().PlayerPreference.loginType() != LoginType::Facebook) return;
    if (onlineFeatureGate()) ShowWindow(UIWindows::InviteFacebookFriendsWindow);
}
void IntroScreenUIController::ShowGameRulesWindow() {
    ShowWindow(UIWindows::GameRulesWindow);
}
void IntroScreenUIController::ShowHowToPlayWindow() {
    ShowWindow(UIWindows::HowToPlayWindow);
}

void IntroScreenUIController::ShowMoreGamesWindow() {
    if (!CheckIfConnectedToInternet(true)) return;
    // With the more-games module the list opens in its own window; without it, the store's page.
    if (GetWindow(UIWindows::MoreGamesWindow) != nullptr) {
        ShowWindow(UIWindows::MoreGamesWindow);
        return;
    }
    const GameData& data = env_.game.currentGameData();
    if (services_->storeHost.empty()) return;
    // The page kind comes from the game data: with a base of "dev" and an id of 42 the path is
    // /store/apps/dev?id=42.
    const std::string url = services_->storeHost + "/store/apps/" +
                            std::string(toString(data.baseGoogleLink)) + "?id=" + data.androidDeveloperID;
    env_.game.Log("developerUrl: " + url);
    openLink(url);
}

void IntroScreenUIController::ShowTermsOfUse() {
    openLink(env_.game.currentGameData().privacyPolicyURL);
}

void IntroScreenUIController::ShowFacebookPage() {
    if (reachable()) openLink(env_.game.currentGameData().facebookPageURL);
    incrementAchievement("likefacebookpage");
}

void IntroScreenUIController::onJoinPrivateRoom() {
    // The code is given by the game constants, so the field is filled and locked before the mode
    // window opens and the player cannot alter it.
    if (mRoomCodeField != nullptr) {
        mRoomCodeField->SetRoomCode(context().GameConsts.PVT_ROOM_CODE);
        mRoomCodeField->SetReadOnly(true);
    }
    ShowWindow(UIWindows::GameModeSelWindow);
}

}  // namespace gr::LumoUiFramework
