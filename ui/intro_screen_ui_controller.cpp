/*
 * Takes the player from the splash screen through sign-in to the main menu, then keeps the menu's
 * header, buttons and back key going. InitApp either opens the menu directly or shows the splash,
 * after which CloseSplashScreen picks the next step; the sign-in paths meet again in
 * ContinueToMainMenu. Sign-in with a backend is asynchronous: Login is called here and the result
 * comes back through the events. attach has to hand over the services before onEnable, which
 * subscribes to those events only when it has them, and onDisable drops the subscriptions again.
 */
#include "ui/intro_screen_ui_controller.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/context.h"
#include "platform/scene/node.h"
#include "platform/scheduler.h"
#include "ui/dialog_box.h"
#include "ui/menu/fortune_wheel_manager.h"
#include "ui/menu/menu_rules.h"
#include "ui/menu/ui_input_field.h"
#include "ui/ui_environment.h"
#include "ui/ui_flash_animation.h"
#include "ui/ui_page.h"
#include "ui/ui_window.h"

namespace gr::LumoUiFramework {

namespace {
const char* boolText(bool v) {
    return v ? "True" : "False";
}
}  // namespace

void ShowFreeCoinsReward(DialogBox* box, ClientContext& context, int reward) {
    PlayerProfile& profile = context.PlayerProfile;
    // A Dialog drops a request made while another dialog is shown, and the callback with it, so
    // the reward is paid at once in that case instead of being tied to a dialog the player would
    // not see.
    if (box == nullptr || box->showingDialog()) {
        profile.AddCoins(reward);
        return;
    }
    const Game& game = context.Game;
    // The dialog layer keeps the callback after it reported and calls it again on a later forced close.
    auto paid = std::make_shared<bool>(false);
    box->Show(game.GetLocTxt(LKeys::FREECOINS),
              game.GetLocTxt(LKeys::YOUGOT) + " " + std::to_string(reward) + " " + game.GetLocTxt(LKeys::COINS),
              game.GetLocTxt(LKeys::OK), [&profile, reward, paid](bool, bool) {
                  // exchange returns the old value and stores true: the first report sees false
                  // and pays, later ones see true and skip. The flag is shared because a
                  // std::function may be copied, and the copies must agree on whether the coins
                  // were paid.
                  if (!std::exchange(*paid, true)) profile.AddCoins(reward);
              });
}

IntroScreenUIController::~IntroScreenUIController() = default;

// Comes before onEnable and InitApp, which skip their service work when nothing has been attached.
void IntroScreenUIController::attach(MenuServices services) {
    services_.emplace(std::move(services));
}

ClientContext& IntroScreenUIController::context() const {
    // The assert is gone in builds with NDEBUG, so a caller that may run without services has to
    // test services_ first, as onEnable and ShowLoginScreenButtons do.
    assert(services_.has_value());
    return services_->context;
}

GameMode IntroScreenUIController::gameMode() const {
    const GameMode configured = env_.game.currentGameData().gameMode;
    // Signing in needs a backend client; without one the menu runs on the local record.
    if (configured == GameMode::Online && (!services_ || services_->backend == nullptr))
        return GameMode::Offline;
    // An Online answer therefore implies that a backend exists; CloseSplashScreen relies on this
    // when it subscribes through the pointer without a null test.
    return configured;
}

std::string IntroScreenUIController::loc(LKeys key) const {
    return env_.game.GetLocTxt(key);
}

bool IntroScreenUIController::reachable() const {
    return env_.game.isConnectedToInternet();
}

void IntroScreenUIController::alert(LKeys body) {
    if (dialogBox_ == nullptr) return;
    dialogBox_->Show(loc(LKeys::ALERT), loc(body), loc(LKeys::OK), {});
}

// The chosen avatar lives in the backend when there is one and in a local member otherwise. Writes
// go through this reference and guestAvatarIndex() reads the same place, so the two must choose
// alike. An index of -1 means nothing is chosen yet.
int& IntroScreenUIController::avatarIndexSlot() {
    if (services_ && services_->backend != nullptr) return services_->backend->guestAvatarIndex;
    return localGuestAvatarIndex_;
}

int IntroScreenUIController::guestAvatarIndex() const {
    if (services_ && services_->backend != nullptr) return services_->backend->guestAvatarIndex;
    return localGuestAvatarIndex_;
}

std::string IntroScreenUIController::textOf(const Node* node) {
    if (node == nullptr) return {};
    // A field's value is what was typed; its node draws it escaped.
    if (const auto* field = node->getComponent<UIInputField>()) return field->text();
    return node->text() != nullptr ? node->text()->text : std::string();
}

void IntroScreenUIController::setText(Node* node, const std::string& text) {
    if (node == nullptr) return;
    if (auto* field = node->getComponent<UIInputField>()) {
        field->SetText(text);
        return;
    }
    TextContent content;
    // Starting from the old content keeps the label's alignment, overflow and other settings; only
    // the string is replaced. A node without text content starts from the defaults.
    if (const TextContent* old = node->text()) content = *old;
    content.text = text;
    node->setContent(content);
}

// The handlers capture this, so their subscriptions are collected in activeSubscriptions_ and end
// together in onDisable. Backend and ads are both optional, and their events are joined only when
// they exist.
void IntroScreenUIController::onEnable() {
    if (services_) {
        ClientContext& ctx = context();
        // The push invitations' Join reaches the menu through the registry (onJoinPrivateRoom).
        ctx.GameManager.introScreenUIController = this;
        activeSubscriptions_.push_back(
            ctx.PlayerProfile.onPlayerNameUpdatedEvent.subscribe([this](const std::string& name) {
                setText(mainMenuProfileNameLabel, LiteralText(HeaderName(name)));
            }));
        // Coins can change in the offline record or at the backend; both events lead to the same
        // handler, so the header reacts alike in either mode.
        activeSubscriptions_.push_back(ctx.PlayerPreference.OnPlayerOfflineCoinsUpdatedEvent.subscribe(
            [this](int prev, int cur) { OnPlayerCoinsUpdated(prev, cur); }));
        if (MenuBackend* backend = services_->backend) {
            activeSubscriptions_.push_back(backend->OnPlayerCoinsUpdatedEvent.subscribe(
                [this](int prev, int cur) { OnPlayerCoinsUpdated(prev, cur); }));
            activeSubscriptions_.push_back(
                backend->onProfilePictureEvent.subscribe([this](const std::string& p) {
                    // An empty path leaves the current picture in place instead of blanking it.
                    if (!p.empty() && mainMenuProfileImage != nullptr)
                        mainMenuProfileImage->setContent(PictureContent{p, {}, Color::white()});
                }));
            activeSubscriptions_.push_back(backend->onLoginEvent.subscribe(
                [this](bool ok, LoginType type, bool isNew, const std::string& error) {
                    OnLogin(ok, type, isNew, error);
                }));
        }
        if (services_->ads != nullptr)
            activeSubscriptions_.push_back(services_->ads->onRewardAdLoadedEvent().subscribe(
                [this](bool loaded) { OnRewardAdLoaded(loaded); }));
    }
    UIController::onEnable();
}

void IntroScreenUIController::onDisable() {
    activeSubscriptions_.clear();
    // The registry entry is cleared only while it still points here. If another controller has
    // registered itself in the meantime, its entry must survive this one being disabled.
    if (services_ && context().GameManager.introScreenUIController == this)
        context().GameManager.introScreenUIController = nullptr;
    UIController::onDisable();
}

// ---------------------------------------------------------------- start

void IntroScreenUIController::InitApp() {
    UIController::InitApp();
    if (!services_) return;
    setText(versionLabel, "V " + services_->applicationVersion);
    // The sign-in flow reaches the splash status through splashScreenStatusLabel.
    const bool session = services_->backend != nullptr && services_->backend->loggedInToCurrentSession();
    // Coming back to the menu with a stored login skips the splash even without a backend session;
    // a first start with the same login still goes through it.
    const bool returning = services_->reenterMainMenu && context().PlayerPreference.isLoggedIn();
    if (session || returning) {
        ContinueToMainMenu();
    } else {
        ShowScreen(UIScreens::SplashScreen);
        env_.scheduler.invoke(lifetime(), "CloseSplashScreen", splashScreenDisplayDuration,
                              [this] { CloseSplashScreen(); });
    }
    SetupGuestAvatars();
}

void IntroScreenUIController::SetupGuestAvatars() {
    // The avatar buttons themselves are made with the page (they need the page's nodes); here they start
    // deselected and the list starts a little scrolled so its later slide shows there is more.
    paintAvatars(guestAvatars, nullptr);
    avatarScroll = kAvatarScrollStart;
    applyScroll(avatarScrollView, avatarScroll);
}

void IntroScreenUIController::CloseSplashScreen() {
    const GameMode mode = gameMode();
    const bool online = reachable();
    PlayerPreference& prefs = context().PlayerPreference;
    MenuBackend* backend = services_->backend;
    // Subscribed before any step below runs, because the step may call Login itself and the setup
    // report must find its listener. It also covers a login the player starts later from the login
    // screen.
    if (mode == GameMode::Online && online) {
        setupComplete_ =
            backend->onPlayfabSetupCompleteEvent.subscribe([this](bool ok) { OnPlayfabSetupComplete(ok); });
        env_.game.Log(std::string("PlayerPreference.isLoggedIn ") + boolText(prefs.isLoggedIn()));
    }
    const bool session = backend != nullptr && backend->loggedInToCurrentSession();
    // The decision rests only on the mode, the network, the backend session and the stored login;
    // this switch just carries out the answer.
    switch (decideStart(mode, online, session, prefs.isLoggedIn())) {
        case StartStep::CloseSplashAndContinue:
            HideScreen(UIScreens::SplashScreen, false, guarded([this] { ContinueToMainMenu(); }));
            break;
        case StartStep::LoginWithStoredType:
            // No screen changes here: the splash stays up until the backend's report reaches
            // OnPlayfabSetupComplete, which opens the menu.
            backend->Login(prefs.loginType());
            break;
        case StartStep::ShowLoginScreen:
            env_.game.Log("ShowScreenLoginScreen ");
            ShowScreen(UIScreens::LoginScreen, guarded([this] {
                           paintAvatars(guestAvatars, nullptr);
                           ShowLoginScreenButtons();
                       }),
                       false);
            break;
        case StartStep::NoNetworkQuit:
            // Any way of closing this dialog quits, since the callback ignores both of its
            // arguments. It captures env rather than this, so it does not depend on the
            // controller.
            if (dialogBox_ != nullptr)
                dialogBox_->Show(loc(LKeys::NONET), loc(LKeys::CHECKCONNECTION), loc(LKeys::OK),
                                 [&env = env_](bool, bool) {
                                     if (env.quitApplication) env.quitApplication();
                                 });
            break;
        case StartStep::ShowGuestLoginWindow:
            ShowWindow(UIWindows::GuestLoginWindow, guarded([this] { paintAvatars(guestAvatars, nullptr); }));
            break;
        case StartStep::ContinueToMainMenu:
            ContinueToMainMenu();
            break;
    }
}

// Shows one of two groups: the language choice until a language has been picked, which
// ChangeLanguage records, and the login buttons after that. Without services the language choice
// shows.
void IntroScreenUIController::ShowLoginScreenButtons() {
    const bool chosen = services_ && context().PlayerPreference.defaultLangSelected();
    if (loginButtons != nullptr) loginButtons->setActive(chosen);
    if (selectLangButtons != nullptr) selectLangButtons->setActive(!chosen);
}

void IntroScreenUIController::OnLogin(bool success, LoginType, bool, const std::string&) {
    // Only a failed login of a player with no stored login leads back to the login screen. A
    // success needs nothing here, because OnPlayfabSetupComplete moves on to the menu.
    if (success || context().PlayerPreference.isLoggedIn()) return;
    env_.game.Log("aw login screen again");
    ShowScreen(UIScreens::LoginScreen, guarded([this] { ShowLoginScreenButtons(); }), false);
}

void IntroScreenUIController::OnPlayfabSetupComplete(bool success) {
    env_.game.Log(std::string("OnPlayfabSetupComplete. Continue to game ") + boolText(success));
    // Ending the subscription makes this a one-time step, so a later setup report does not open
    // the menu again.
    setupComplete_.reset();
    // The menu opens whether or not setup succeeded; success only decides about the house ad
    // below.
    ContinueToMainMenu();
    if (freeRewardManager != nullptr) freeRewardManager->Init();
    if (MenuBackend* backend = services_->backend) {
        // The answer may arrive after the controller is gone, so the lambda carries a watch on its
        // lifetime and tests it before touching any member.
        backend->GetUserData(Game::PLAYERDATA_GAMESPLAYEDCOUNT, [this, alive = lifetime().watch(), backend](
                                                                    bool ok, const std::string& value) {
            if (!alive.alive()) return;
            PlayerProfile& profile = context().PlayerProfile;
            if (!ok) {
                profile.setGamesPlayed(0);
                backend->UpdateUserData(Game::PLAYERDATA_GAMESPLAYEDCOUNT, "0", true);
                return;
            }
            int count = 0;
            const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), count);
            // The whole value has to be a number that fits an int: "12" gives 12, while "12a", an
            // empty value or an overflowing one counts as 0.
            if (ec != std::errc() || ptr != value.data() + value.size()) count = 0;
            profile.setGamesPlayed(count);
        });
    }
    if (success && services_->checkForHouseAd)
        env_.scheduler.invoke(lifetime(), "CheckForPebbleAds", kHouseAdDelay,
                              [this] { services_->checkForHouseAd(); });
}

void IntroScreenUIController::ChangeLanguage(LanguageCode langCode) {
    PlayerPreference& prefs = context().PlayerPreference;
    prefs.setDefaultLangSelected(true);
    prefs.setDefaultSelectedLangCode(langCode);
    env_.sound(AudioClips::ButtonTap);
    const std::string code(toString(langCode));
    // setLanguage returns a message only on failure. That is logged and nothing more: the choice
    // is already stored, and the colours and the event follow it either way.
    if (auto error = env_.localization.setLanguage(code))
        env_.game.Log("ChangeLanguage " + *error, LogType::Warning);
    UpdateSelectedLangColor();
    sendEvent("ChangeLanguage", "ChangeLanguage", code);
}

void IntroScreenUIController::ShowGuestLoginWindow() {
    const bool ok = CheckIfConnectedToInternet(true, [&env = env_] {
        if (env.quitApplication) env.quitApplication();
    });
    if (!ok) return;
    // The avatar list slides from the window's callback, so the hint that there is more to see
    // belongs to the opening. The offline start opens the same window from CloseSplashScreen
    // without this network check.
    ShowWindow(UIWindows::GuestLoginWindow,
               guarded([this] { scrollAvatars(avatarScroll, avatarScrollView); }));
}

// What follows depends on where the window was opened. A player who is logged in by now is left
// alone; over the login screen only its buttons are refreshed; elsewhere, as over the splash in
// the offline start, the login screen is brought up.
void IntroScreenUIController::CloseGuestLoginWindow() {
    HideWindow(UIWindows::GuestLoginWindow, guarded([this] {
                   if (context().PlayerPreference.isLoggedIn()) return;
                   if (env_.game.uiScreen() == UIScreens::LoginScreen) {
                       ShowLoginScreenButtons();
                       return;
                   }
                   ShowScreen(UIScreens::LoginScreen, guarded([this] { ShowLoginScreenButtons(); }), false);
               }));
}

void IntroScreenUIController::applyScroll(Node* content, float scroll) {
    if (content == nullptr || content->parent() == nullptr) return;
    // The content's left edge starts at the view's left edge and moves left by the hidden width.
    const float viewWidth = content->parent()->size().x;
    const float hidden = std::max(0.0f, content->size().x - viewWidth);
    // Positions are those of the content's centre. Content 1000 wide in a view of 600 hides 400:
    // scroll 0 gives x = 200 with the left edges together, scroll 1 gives x = -200 with the right
    // edges together. Content narrower than the view hides 0 and stays at the left edge whatever
    // the scroll.
    content->setPosition({(content->size().x - viewWidth) / 2 - scroll * hidden, content->position().y});
}

void IntroScreenUIController::scrollAvatars(float& scroll, Node* content) {
    scroll = kAvatarScrollStart;
    applyScroll(content, scroll);
    // The address of scroll tells which of the two lists is meant, so callers have to pass the
    // member itself and not a copy. The tween keeps that reference too and writes through it for
    // its whole second.
    TweenHandle& slide = &scroll == &updateAvatarScroll ? updateAvatarSlide_ : avatarSlide_;
    // The earlier slide has to end first, or two tweens would write the same scroll value.
    slide.kill(TweenKill::Discard);
    slide = env_.scheduler.tween<float>(lifetime(), kAvatarScrollStart, 0.0f, 1.0, Ease::InOutCirc,
                                        [&scroll, content](float v) {
                                            scroll = v;
                                            applyScroll(content, v);
                                        });
}

void IntroScreenUIController::DragAvatars(bool update, float dx) {
    float& scroll = update ? updateAvatarScroll : avatarScroll;
    Node* content = update ? updateAvatarScrollView : avatarScrollView;
    // The player's hand wins over the opening slide.
    (update ? updateAvatarSlide_ : avatarSlide_).kill(TweenKill::Discard);
    if (content == nullptr || content->parent() == nullptr) return;
    const float hidden = content->size().x - content->parent()->size().x;
    // A list that fits its view has nothing to scroll, and leaving here also keeps the division
    // below away from zero.
    if (hidden <= 0) return;
    // Dragging right shows what lies to the left; the list stops at either end of its content.
    scroll = std::clamp(scroll - dx / hidden, 0.0f, 1.0f);
    applyScroll(content, scroll);
}

// Elements are compared by address, so selected has to point into this same vector. Null matches
// no element and so deselects the whole list.
void IntroScreenUIController::paintAvatars(std::vector<UIGuestAvatar>& avatars,
                                           const UIGuestAvatar* selected) {
    for (auto& a : avatars)
        if (a.bgSprite != nullptr)
            a.bgSprite->setColor(&a == selected ? guestAvatarSelectedColor : guestAvatarDeselectedColor);
}

void IntroScreenUIController::chooseAvatar(std::vector<UIGuestAvatar>& avatars, Node* spriteBG, int index) {
    const UIGuestAvatar* chosen = nullptr;
    // The background node identifies the avatar when it is given; with a null node the index does.
    // The index is stored below as passed, in the session slot and in the preferences, so it
    // outlasts this run.
    for (auto& a : avatars)
        if (a.bgSprite == spriteBG || (spriteBG == nullptr && a.index == index)) chosen = &a;
    paintAvatars(avatars, chosen);
    avatarIndexSlot() = index;
    context().PlayerPreference.setAvatarIndex(index);
}

void IntroScreenUIController::SelectAvatar(Node* spriteBG, int index) {
    chooseAvatar(guestAvatars, spriteBG, index);
}

void IntroScreenUIController::SubmitUserName() {
    // Offline sign-up needs no network; only the online one talks to the backend.
    if (gameMode() == GameMode::Online && !reachable()) {
        if (dialogBox_ != nullptr)
            dialogBox_->Show(loc(LKeys::NONET), loc(LKeys::CHECKCONNECTION), loc(LKeys::OK), {});
        return;
    }
    SubmitUserName(textOf(guestNameInputField));
}

void IntroScreenUIController::SubmitUserName(const std::string& rawName) {
    const std::string name = CleanGuestName(rawName);
    ClientContext& ctx = context();
    MenuBackend* backend = services_->backend;
    // Writes the name to the places that read it: the backend if there is one, the profile for
    // this session and the stored preferences. It runs only after the checks of its branch, so a
    // refused name is not kept.
    const auto keepName = [&] {
        if (backend != nullptr) backend->guestname = name;
        ctx.PlayerProfile.setPlayerName(name);
        ctx.PlayerPreference.setPlayerName(name);
    };
    // Offline there is no backend to confirm anything, so this branch marks the player as logged
    // in itself and goes straight to the menu. It does not ask for an avatar.
    if (gameMode() == GameMode::Offline) {
        if (name.size() < kMinGuestNameLength) {
            alert(LKeys::PLAYERNAMEERROR);
            return;
        }
        keepName();
        ctx.PlayerPreference.setIsLoggedIn(true);
        HideWindow(UIWindows::GuestLoginWindow);
        ContinueToMainMenu();
        return;
    }
    env_.game.Log("SubmitUserName " + std::to_string(guestAvatarIndex()) + " name " + name);
    // The avatar is checked before the name, so a player who has given neither hears about the
    // avatar first and about the name on the next try.
    if (guestAvatarIndex() == -1) {
        alert(LKeys::CHOOSESUITABLEAVATAR);
        return;
    }
    if (name.size() < kMinGuestNameLength) {
        alert(LKeys::PLAYERNAMEERROR);
        return;
    }
    keepName();
    // The splash comes back to cover the wait, then the guest login starts. From here the
    // backend's events decide: setup completion opens the menu, and a failed login returns to the
    // login screen.
    HideWindow(UIWindows::GuestLoginWindow, guarded([this, backend] {
                   ShowScreen(UIScreens::SplashScreen, {}, false);
                   backend->Login(LoginType::Guest);
               }));
}

void IntroScreenUIController::LoginToFacebook() {
    MenuBackend* backend = services_ ? services_->backend : nullptr;
    if (backend == nullptr) return;
    // Same path as the guest login, but without a name or avatar check.
    HideWindow(UIWindows::GuestLoginWindow, guarded([this, backend] {
                   ShowScreen(UIScreens::SplashScreen, {}, false);
                   backend->Login(LoginType::Facebook);
               }));
}

void IntroScreenUIController::LoadGameScene() {
    if (!services_ || services_->sceneLoader == nullptr) return;
    services_->sceneLoader->LoadScene(Game::GAMESCENENAME, false);
    services_->sceneLoader->LoadScene(Game::GAMESCENEHUDNAME, true);
}

// ---------------------------------------------------------------- main menu

std::string IntroScreenUIController::localProfilePicture() const {
    // With a backend its picture is final, even when empty; the stored avatar index counts only
    // without one.
    if (services_->backend != nullptr) return services_->backend->profilePicture();
    const auto& avatars = env_.game.currentGameData().guestAvatars;
    const int index = context().PlayerPreference.avatarIndex();
    // Covers -1 for no choice as well as an index past the end of the list. The empty result makes
    // refreshMenuPicture keep the picture already shown.
    if (index < 0 || static_cast<std::size_t>(index) >= avatars.size()) return {};
    return avatars[static_cast<std::size_t>(index)];
}

void IntroScreenUIController::refreshMenuPicture() {
    const std::string picture = localProfilePicture();
    if (!picture.empty() && mainMenuProfileImage != nullptr)
        mainMenuProfileImage->setContent(PictureContent{picture, {}, Color::white()});
}

// Common end of the start paths, and it may run more than once, for example when setup completes
// after the menu was already opened. Its timers are therefore cancelled by name before they are
// set again.
void IntroScreenUIController::ContinueToMainMenu() {
    if (!services_) return;
    reachedMainMenu_ = true;
    if (dialogBox_ != nullptr) dialogBox_->HideLoadingScreen();
    refreshMenuPicture();
    ShowScreen(UIScreens::MainMenuScreen, guarded([this] {
                   env_.scheduler.cancelInvoke(lifetime(), "Rate");
                   env_.scheduler.invoke(lifetime(), "Rate", kRateDelay, [this] { Rate(); });
                   // Asks for the ad's state now, because OnRewardAdLoaded ignores reports that
                   // arrive while another screen is up; one that came during the splash would
                   // otherwise leave the button wrong.
                   OnRewardAdLoaded(services_->ads != nullptr && services_->ads->rewardVideoReady());
               }),
               false);
    const bool offline = gameMode() == GameMode::Offline;
    // The friends window is the only place the menu lists friends (with who is online and unfollow), so
    // its button shows whenever there is a backend to list them from.
    for (Node* b : {shareOnFacebookButton, achievementsButton, storeButton, leaderboardButton, friendsButton})
        if (b != nullptr) b->setActive(!offline);
    if (playerProfileButton != nullptr) playerProfileButton->setActive(!offline);
    if (inviteFriendsButton != nullptr) inviteFriendsButton->setActive(false);
    // Has to follow the setActive calls above, since only active buttons are given a place.
    arrangeFeatureButtons();
    ClientContext& ctx = context();
    setText(mainMenuProfileNameLabel, LiteralText(HeaderName(ctx.PlayerProfile.playerName())));
    setText(mainMenuCoinsLabel, std::to_string(ctx.PlayerProfile.totalCoins()));
    if (services_->ads != nullptr) services_->ads->requestAds();
    if (reachable()) {
        env_.scheduler.cancelInvoke(lifetime(), "LaunchInterstitial");
        env_.scheduler.invoke(lifetime(), "LaunchInterstitial", kLaunchInterstitialDelay,
                              [this] { showLaunchInterstitial(); });
    }
    if (services_->checkNewVersion) services_->checkNewVersion();
}

void IntroScreenUIController::showLaunchInterstitial() {
    Game& game = env_.game;
    const int launchCount = context().PlayerPreference.launchCount();
    MenuAds* ads = services_->ads;
    const bool ready = ads != nullptr && ads->interstitialAdReady();
    if (ShouldShowLaunchInterstitial(game.showedInterstitialAdOnlaunch, game.showInterstitialOnLaunch,
                                     launchCount, ready, game.interstitialLaunchFrequncy)) {
        // The overlay announces the ad and covers the short wait before it; the timer below takes
        // it away again. Ads are tested once more there because time has passed since the check.
        if (dialogBox_ != nullptr) dialogBox_->ShowLoadingScreen(kLoadingAdText, false);
        env_.scheduler.invoke(lifetime(), "ShowLaunchInterstitial", kLaunchInterstitialShowDelay, [this] {
            env_.game.Log("Showing interstitial on launch");
            if (services_->ads != nullptr) services_->ads->ShowInterstitial();
            if (dialogBox_ != nullptr) dialogBox_->HideLoadingScreen();
        });
    }
    // Set even when no ad was shown, so the next visit to the menu tells the rule that this launch
    // has had its turn.
    game.showedInterstitialAdOnlaunch = true;
}

void IntroScreenUIController::OnPlayerCoinsUpdated(int prevBalance, int curBalance) {
    env_.game.Log("OnPlayerCoinsUpdated prevBal " + std::to_string(prevBalance) + " curbal " +
                  std::to_string(curBalance));
    // A second change can come while the first is still counting; without this both tweens would
    // write the label in turn.
    coinTween_.kill();
    TweenOptions options;
    options.delay = 0.1;
    // Counts from the old balance to the new one in one second after a 0.1 s delay. The cast drops
    // the fraction, so the label shows whole coins on the way.
    coinTween_ = env_.scheduler.tween<float>(
        lifetime(), static_cast<float>(prevBalance), static_cast<float>(curBalance), 1.0, Ease::OutCubic,
        [this](float v) { setText(mainMenuCoinsLabel, std::to_string(static_cast<int>(v))); }, {}, options);
    const bool playing = chipsAnimation != nullptr && chipsAnimation->isPlaying();
    // An unchanged balance plays nothing, and a running animation is left to finish. Going from
    // 500 to 450 picks "com_coin_deduct".
    if (prevBalance != curBalance && !playing) {
        chipsSequence = curBalance > prevBalance ? "com_coin_add" : "com_coin_deduct";
        if (chipsAnimation != nullptr) chipsAnimation->Play(chipsSequence, false);
    }
    // The wheel's coin display follows changes made elsewhere (a video's coins, the table's stakes).
    if (freeRewardManager != nullptr) freeRewardManager->OnBalanceChanged(curBalance);
}

void IntroScreenUIController::arrangeFeatureButtons() {
    // The row is reached through one of its buttons; this works while that button is hidden too,
    // because an inactive node keeps its parent.
    Node* row = shareOnFacebookButton != nullptr ? shareOnFacebookButton->parent() : nullptr;
    if (row == nullptr) return;
    std::vector<Node*> shown;
    for (std::size_t i = 0; i < row->childCount(); ++i)
        if (Node& child = row->child(i); child.isActive()) shown.push_back(&child);
    // Full rows first, the rest centred in the last; a single row takes the lower line. Two rows sit
    // closer and smaller, below the lobby's play buttons and their stake labels, which stand over the
    // row's upper part. The row itself is scaled: each button owns its own scale for its press and pop-in.
    constexpr std::size_t kPerRow = 5;
    constexpr float kSpacing = 250, kLineY = -45;
    constexpr float kTightScale = 0.8f, kTightTopY = -22, kTightPitch = 64;
    // Rounds up: 5 buttons give (5 + 4) / 5 = 1 row and 6 give 2. With none shown the result is 0
    // and the loop below does not run.
    const std::size_t rows = (shown.size() + kPerRow - 1) / kPerRow;
    const bool tight = rows > 1;
    const float scale = tight ? kTightScale : 1.0f;
    row->setScale({scale, scale});
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const std::size_t line = i / kPerRow;
        const std::size_t inLine = line + 1 < rows ? kPerRow : shown.size() - line * kPerRow;
        // Centres the line on x = 0: five buttons stand at -500, -250, 0, 250 and 500, two at -125
        // and 125.
        const float x = (static_cast<float>(i % kPerRow) - static_cast<float>(inLine - 1) / 2) * kSpacing;
        // Positions inside the row are scaled with it, so y is divided by the scale to land where
        // intended: -22 / 0.8 = -27.5 shows at -22, and the second line's -107.5 shows at -86. x
        // is left undivided, so the buttons also move closer, from 250 to 200 apart.
        const float y = tight ? (kTightTopY - kTightPitch * static_cast<float>(line)) / kTightScale : kLineY;
        shown[i]->setPosition({x, y});
    }
}

void IntroScreenUIController::setFreeChips(const char* sequence) {
    freeChipsSequence = sequence;
    if (freeChipsAnimation != nullptr) freeChipsAnimation->Play(sequence, true);
}

void IntroScreenUIController::OnRewardAdLoaded(bool loaded) {
    // Reports for other screens are dropped; ContinueToMainMenu asks again when the menu opens.
    if (env_.game.uiScreen() != UIScreens::MainMenuScreen) return;
    setFreeChips(loaded ? "FreeChips" : "DisableFreeChips");
}

void IntroScreenUIController::sendEvent(std::string_view name, std::string_view key, std::string_view value) {
    // Without a backend the event is dropped, so callers need no test of their own.
    if (services_ && services_->backend != nullptr) services_->backend->SendEvent(name, key, value);
}

void IntroScreenUIController::incrementAchievement(std::string_view id) {
    if (services_ && services_->backend != nullptr) services_->backend->IncrementAchievement(id, 1);
}

// ---------------------------------------------------------------- back key

void IntroScreenUIController::HandleBack() {
    Game& game = env_.game;
    const bool dialogShown = dialogBox_ != nullptr && dialogBox_->showingDialog();
    game.Log(std::string("HandleBack ") + flagText(dialogShown));
    // The tests run from the topmost layer down and the first match takes the key. During a screen
    // change or a loading overlay the key is swallowed, so nothing underneath moves.
    if (game.tweeningUI || (dialogBox_ != nullptr && dialogBox_->showingLoadingScreen())) return;
    if (dialogShown) {
        dialogBox_->CloseDialogWithCancelCallback();
        return;
    }
    // Tested ahead of the general window handling, because closing this window also has to bring
    // back the login screen or its buttons, which HideAllWindows is not asked to do.
    if (UIWindow* guest = GetWindow(UIWindows::GuestLoginWindow); guest != nullptr && guest->IsActive()) {
        CloseGuestLoginWindow();
        return;
    }
    const UIScreens screen = game.uiScreen();
    // Relies on the order of the UIScreens values: a screen after MainMenuScreen goes back to the
    // value just before its own, so inserting or moving a value changes where back leads.
    if (static_cast<int>(screen) > static_cast<int>(UIScreens::MainMenuScreen)) {
        if (IsAnyWindowOpen())
            HideAllWindows(false);
        else
            ShowScreen(static_cast<UIScreens>(static_cast<int>(screen) - 1), {}, false);
        return;
    }
    // On these two screens back first closes open windows, and only a press with none open asks to
    // quit.
    if (screen == UIScreens::LoginScreen || screen == UIScreens::MainMenuScreen) {
        if (IsAnyWindowOpen())
            HideAllWindows(false);
        else
            AskToQuit();
    }
}

void IntroScreenUIController::AskToQuit() {
    env_.game.Log("Quit Game ");
    // The ad comes first only if it is ready and there is an overlay to announce it; otherwise the
    // question is asked straight away.
    if (env_.ads == nullptr || !env_.ads->isExitInterstitialReady() || dialogBox_ == nullptr) {
        ShowQuitQuestion();
        return;
    }
    dialogBox_->ShowLoadingScreen(kLoadingAdText, false);
    // HandleBack drops the key while the overlay is up, so back cannot start a second round during
    // this wait.
    env_.scheduler.invoke(lifetime(), "ShowExitInterstitial", kExitAdDelay, [this] {
        if (env_.ads != nullptr) env_.ads->ShowExitInterstitial();
        // The overlay has to go before the question, since the layer shows only one of the two at
        // a time.
        dialogBox_->HideLoadingScreen();
        ShowQuitQuestion();
    });
}

void IntroScreenUIController::ShowQuitQuestion() {
    if (dialogBox_ == nullptr) return;
    const Game& game = env_.game;
    // The last flag, skipCallbackDelay, reports yes before the fade-out, so the app quits without
    // waiting for it. Cancel and the back key report false, and the callback then does nothing.
    dialogBox_->Show(
        game.GetLocTxt(LKeys::QUIT), game.GetLocTxt(LKeys::QUITCONFIRMATION), game.GetLocTxt(LKeys::QUIT),
        game.GetLocTxt(LKeys::CANCEL),
        [&env = env_](bool quit, bool) {
            if (quit && env.quitApplication) env.quitApplication();
        },
        false, false, true);
}

}  // namespace gr::LumoUiFramework
