/*
 * Signs the player in and keeps the player's record in step with the backend. Login leads through
 * guestLogin to onLoginSuccess, where OnLoginEvent sets the session flag and
 * ProcessPlayerDataPayLoad spreads the login answer over the profile, the preferences and the
 * run's state, then announces that setup is complete. Afterwards the methods turn game calls into
 * client requests, many of them dropped while ready() is false. Answers arrive later through
 * callbacks that check a lifetime watch before touching the manager. User data is resent at once
 * within a budget, coin changes are resent after growing delays under one request id, and other
 * failures are logged or sent as GameError events.
 */
#include "backend/play_fab_manager.h"

#include <charconv>
#include <cstdio>
#include <limits>
#include <utility>

#include "app/app_dialogs.h"
#include "app/context.h"
#include "app/extension_utils.h"
#include "backend/custom_id.h"
#include "platform/json.h"

namespace gr {
namespace {

const char* boolText(bool v) {
    return v ? "True" : "False";
}

// Decimal text as an integer; anything else (empty, signs alone, trailing text, out of range) gives 0.
int parseIntOrZero(std::string_view text) {
    int value = 0;
    // from_chars ignores the locale and takes neither leading spaces nor a plus sign, so " 5" and
    // "+5" give 0. It stops at the first foreign character, so "12a" parses 12 but fails the end
    // check below and also gives 0.
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || ptr != text.data() + text.size()) return 0;
    return value;
}

// The transport lost the answer (or the service was briefly away): the same request may be sent again.
bool retryable(const BackendError& error) {
    // sendCurrency asks this before it sends a change again; sendUserData resends after any error
    // and does not use it.
    return error.is(BackendErrorCode::ConnectionError) || error.is(BackendErrorCode::ServiceUnavailable) ||
           error.is(BackendErrorCode::TooManyRequests);
}

}  // namespace

// The account's avatar address holds an index into the build's avatar list as decimal text. Text
// that is not a number, an empty one included, gives 0, which is the first avatar; a negative
// result comes only from text such as "-1".
int parseAvatarIndex(std::string_view url) {
    return parseIntOrZero(url);
}

std::string FriendItem::ToString() const {
    return "name: " + name_ + " invited: " + boolText(isInvited_);
}

// The achievements get two hooks: one tells whether this session is signed in, the other stores
// their JSON as private user data, so those saves pass the same ready() check and resend budget as
// every other user data write.
PlayFabManager::PlayFabManager(ClientContext& context, BackendClient& client)
    : achievements(
          context.Game, builtInAchievements(), [this] { return loggedInToCurrentSession_; },
          [this](const std::string& json) { UpdateUserData(Game::PLAYERDATA_ACHIEVEMENTS, json, true); }),
      ctx_(context),
      client_(client) {
    ctx_.PlayerProfile.attachBackend(this);
}

PlayFabManager::~PlayFabManager() {
    // Detaches only while the profile still points here. If another manager has attached itself
    // since, clearing the pointer would cut that one off.
    if (ctx_.PlayerProfile.backend() == this) ctx_.PlayerProfile.attachBackend(nullptr);
}

bool PlayFabManager::connected() const {
    return ctx_.Game.isConnectedToInternet();
}

void PlayFabManager::log(std::string_view message) const {
    ctx_.Game.Log(message);
}

void PlayFabManager::setSplashStatus(const std::string& text) const {
    if (view_.setSplashStatus) view_.setSplashStatus(text);
}

// ---------------------------------------------------------------- sign-in

void PlayFabManager::Login(LoginType loginType) {
    // Start of the first of two timings. OnLoginEvent logs the time since this point and sets it
    // anew, so ProcessPlayerDataPayLoad measures only its own phase.
    startTime = ctx_.scheduler.now();
    const Game& game = ctx_.Game;
    if (!connected()) {
        if (view_.dialogs != nullptr) {
            // The hook is copied into the button's callback, so the dialog can outlive this
            // manager without reaching back into it.
            auto quit = view_.quitApplication;
            view_.dialogs->showOneButton(game.GetLocTxt(LKeys::NONET), game.GetLocTxt(LKeys::CHECKCONNECTION),
                                         game.GetLocTxt(LKeys::OK), [quit](bool, bool) {
                                             if (quit) quit();
                                         });
        }
        return;
    }
    // Social-network sign-in is not available in this client.
    if (loginType == LoginType::Guest) guestLogin();
}

// Signs in with an id taken from the preference store and asks the backend to create an account
// when the id is unknown, so a first start and a return visit take the same path; the answer's
// newlyCreated flag tells them apart.
void PlayFabManager::guestLogin() {
    setSplashStatus(ctx_.Game.GetLocTxt(LKeys::LOGGINGIN) + "...");
    const std::string customId = deviceCustomId(ctx_.PlayerPreference.store());
    client_.LoginWithCustomID(customId, true, [this, alive = lifetime_.watch()](BackendResult<BackendLogin> r) {
        // This check has to come first: the answer can arrive after the manager is destroyed, and
        // then even reading a member through the captured pointer is invalid.
        if (!alive.alive()) return;
        if (r) {
            onLoginSuccess(*r.value);
            return;
        }
        // The session flag is cleared before the listeners hear of the failure. OnPlayfabError
        // comes last and decides whether play goes on with local data or a dialog is shown.
        OnLoginEvent(false, LoginType::None, false, &r.error);
        onLoginEvent.raise(false, LoginType::None, false, r.error.message);
        OnPlayfabError(r.error);
    });
}

void PlayFabManager::onLoginSuccess(const BackendLogin& login) {
    PlayerPreference& prefs = ctx_.PlayerPreference;
    // An earlier failed sign-in may have detached the profile in OnPlayfabError, so a later
    // success has to attach it again.
    ctx_.PlayerProfile.attachBackend(this);
    ctx_.PlayerProfile.playFabID = login.playFabId;
    // The session flag is set before anything else goes out, so the requests below see it.
    OnLoginEvent(true, LoginType::Guest, login.newlyCreated, nullptr);
    onLoginEvent.raise(true, LoginType::Guest, login.newlyCreated, std::string());
    prefs.setLoginType(LoginType::Guest);
    // An empty local name (a new device on an existing account) must not wipe the account's name.
    if (const std::string name = prefs.playerName(); !name.empty()) UpdateUserTitleDisplayName(name);
    // -1 means that no avatar index is known yet in this run, so there is nothing to send.
    if (guestAvatarIndex != -1) UpdateUserAvatarURL(std::to_string(guestAvatarIndex));
    // The read is asynchronous, so oneSignalID keeps its old value until the answer comes. The
    // callback may hold a plain pointer to the manager because readUserData checks the lifetime
    // before calling it.
    GetPlayerTitleData(login.playFabId, std::string(Game::PTD_PUSHID),
                       [this](bool ok, const std::string& value) {
                           if (ok) oneSignalID = value;
                       });
    profileURL = std::to_string(prefs.avatarIndex());
    // Comes last because it ends by raising the setup event, and listeners may then rely on the id
    // and login type set above.
    ProcessPlayerDataPayLoad(login);
}

// Records the outcome of a sign-in. Success stores the login type, marks the player as logged in
// and restarts the timer; failure only clears the session flag and logs a reason, leaving the
// stored preferences as they were.
void PlayFabManager::OnLoginEvent(bool success, LoginType type, bool newAccount, const BackendError* error) {
    log(std::string("OnLoginEvent : ") + boolText(success) + " LoginType " + std::string(toString(type)) +
        " isNewAccount " + boolText(newAccount));
    // Must precede the LogEvent call below, which drops every event while this flag is false; the
    // Login event itself would be lost otherwise.
    loggedInToCurrentSession_ = success;
    if (success) {
        LogEvent(GameEvents::Login, EventBody{"loginType", std::string(toString(type))});
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.3f", ctx_.scheduler.now() - startTime);
        log(std::string("PF Login time ") + seconds);
        startTime = ctx_.scheduler.now();
        ctx_.PlayerPreference.setLoginType(type);
        // OnPlayfabError reads this mark: once it is set, a later failed sign-in lets the player
        // go on with the local record instead of showing the network dialog.
        ctx_.PlayerPreference.setIsLoggedIn(true);
        isNewAccount = newAccount;
        setSplashStatus(ctx_.Game.GetLocTxt(LKeys::FETCHINGUSERDATA));
        return;
    }
    if (error == nullptr) return;
    if (error->message.find("Cannot resolve") != std::string::npos) log("Not able to connect to playfab");
    log("OnLoginError : " + loginErrorReason(*error));
}

// Turns an error into text for the log. InvalidParams is named only for the Password and Username
// fields; with another field it falls through to the general form, so status 400 with message
// "bad" gives "Error 400: bad".
std::string PlayFabManager::loginErrorReason(const BackendError& error) {
    switch (static_cast<BackendErrorCode>(error.code)) {
        case BackendErrorCode::InvalidParams:
            if (error.field == "Password") return "Invalid Password";
            if (error.field == "Username") return "Invalid Username";
            break;
        case BackendErrorCode::AccountNotFound:
            return "Account Not Found, you must have a linked PlayFab account. Start by registering a new "
                   "account or using your device id";
        case BackendErrorCode::AccountBanned: return "Account Banned";
        case BackendErrorCode::InvalidUsernameOrPassword: return "Invalid Username or Password";
        case BackendErrorCode::InvalidUsername: return "Invalid Username";
        default: break;
    }
    return "Error " + std::to_string(error.httpStatus) + ": " + error.message;
}

// Chooses what a failed sign-in means for the player. Someone marked as logged in continues on
// local data; anyone else gets a dialog, and only when the backend was away or silent. Other
// errors end here without a dialog, as OnLoginEvent has already logged them.
void PlayFabManager::OnPlayfabError(const BackendError& error) {
    if (ctx_.PlayerPreference.isLoggedIn()) {
        log("Already logged in allow player to play the game");
        // The record has no backend side this run: the profile reads and writes the local store, instead of
        // the name, experience and counters that were never loaded.
        if (ctx_.PlayerProfile.backend() == this) ctx_.PlayerProfile.attachBackend(nullptr);
        // False tells listeners that setup is over but no backend record was loaded;
        // ProcessPlayerDataPayLoad raises the same event with true.
        onPlayfabSetupCompleteEvent.raise(false);
        return;
    }
    // A backend that gave no answer at all is as unavailable to the player as one that said so; both get
    // the dialog instead of a silent return to the login page.
    if (!error.is(BackendErrorCode::ServiceUnavailable) && !error.is(BackendErrorCode::ConnectionError)) return;
    if (view_.dialogs == nullptr) return;
    const Game& game = ctx_.Game;
    view_.dialogs->hideLoadingScreen();
    auto showLogin = view_.showLoginScreen;
    view_.dialogs->showOneButton(game.GetLocTxt(LKeys::NETWORKERROR), game.GetLocTxt(LKeys::CONNECTFAILED),
                                 game.GetLocTxt(LKeys::OK), [showLogin](bool, bool) {
                                     if (showLogin) showLogin();
                                 });
}

// ---------------------------------------------------------------- the record

void PlayFabManager::ProcessPlayerDataPayLoad(const BackendLogin& payload) {
    PlayerProfile& profile = ctx_.PlayerProfile;
    PlayerPreference& prefs = ctx_.PlayerPreference;
    Game& game = ctx_.Game;
    // A currency section without the coin code counts as a balance of 0. If the whole section is
    // missing, the balance is unknown, so the currency is not initialised from this payload and an
    // error is logged.
    if (payload.hasVirtualCurrency) {
        const auto it = payload.virtualCurrency.find(Game::CURRENCY_COINS);
        const int balance = it == payload.virtualCurrency.end() ? 0 : it->second;
        log("OnGetCombinedAccountInfoSuccess : virtualCoins = " + std::to_string(balance));
        profile.InitCurrency(balance);
    } else {
        game.Log("Virtual Currency Entry Not Found.", LogType::Error);
    }
    if (!payload.profile.displayName.empty()) profile.setPlayerName(payload.profile.displayName);
    // The account's name goes first. The local name is sent only if the profile is still nameless
    // after that, so it fills a gap and never replaces a name the account already has.
    if (profile.playerName().empty() && !prefs.playerName().empty()) UpdateUserTitleDisplayName(prefs.playerName());

    // These copies must be stored before the lookups below, because GetLcoalPlayerTitleDataValue
    // and the title helper read them and not the payload.
    completeUserData = payload.userData;
    userAccountInfo = payload.profile;
    completeTitleData = payload.titleData;

    const BackendUserDataRecord* stored = GetLcoalPlayerTitleDataValue(Game::PLAYERDATA_ACHIEVEMENTS);
    if (stored != nullptr && !stored->value.empty())
        achievements.LoadAchievementsData(stored->value);
    else
        achievements.CreateNewAchievementsData();
    if (prefs.loginType() == LoginType::Facebook) achievements.MarkAchievementAsCompleted("loginwithfacebook");

    // An account without this record gets the default written to the backend. The copy in
    // completeUserData is not changed by that, so a local lookup still finds nothing until the
    // next sign-in.
    if (GetLcoalPlayerTitleDataValue(Game::PLAYERDATA_ADSREMOVED) == nullptr)
        UpdateUserData(Game::PLAYERDATA_ADSREMOVED, "false", true);

    // The account's avatar is taken only when no index is known in this run. For guests the next
    // line then sends the index from the preferences; its answer changes userAccountInfo but not
    // guestAvatarIndex.
    if (guestAvatarIndex == -1) guestAvatarIndex = parseAvatarIndex(payload.profile.avatarUrl);
    if (prefs.loginType() == LoginType::Guest) UpdateUserAvatarURL(std::to_string(prefs.avatarIndex()));

    // A stored value that is not a number counts as 0 experience. A missing record also has "0"
    // written to the backend, so the next sign-in finds one.
    if (const BackendUserDataRecord* xp = GetLcoalPlayerTitleDataValue(Game::PLAYERDATA_PLAYERXP)) {
        const int value = parseIntOrZero(xp->value);
        profile.setPlayerXP(value);
        log("PlayerXP from backend " + std::to_string(value));
    } else {
        UpdateUserData(Game::PLAYERDATA_PLAYERXP, "0", true);
    }
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.3f", ctx_.scheduler.now() - startTime);
    log(std::string("PF GetCombined time ") + seconds);

    // Points into completeTitleData, or gives null for an absent key. Each setting below is
    // therefore left at its present value when the title does not define it.
    const auto title = [&](std::string_view key) -> const std::string* {
        const auto it = completeTitleData.find(key);
        return it == completeTitleData.end() ? nullptr : &it->second;
    };
    // A key that is present but not numeric still overwrites the setting, with 0; only an absent
    // key keeps the old number.
    if (const std::string* v = title(Game::PHOTONGAMEVERSION)) game.photonRemoteGameVersion = parseIntOrZero(*v);
    if (const std::string* v = title(Game::CROSSPROMOTIONDATA)) {
        crossPromotionDataJSON = *v;
        // The house ad reads it from the run's state, where the build's default stood until now.
        game.crossPromotionDataJSON = *v;
    }
    if (const std::string* v = title(Game::ADMOBPRIORITY)) game.admobPriority = parseIntOrZero(*v);
    if (const std::string* v = title(Game::GAME_REDIRECT_CONFIG)) gameRedirectConfig = *v;
    if (const std::string* v = title(Game::APPSHAREURLS); v != nullptr && !v->empty()) {
        // Text that does not parse leaves all three share values untouched and logs a warning;
        // sign-in goes on either way.
        if (const JsonResult share = parseJson(*v)) {
            androidShareURL = getString(*share.value, "androidshareurl");
            iosShareURL = getString(*share.value, "iosshareurl");
            shareUrlAvailablePlatformsMessage = getString(*share.value, "message");
        } else {
            game.Log("shareurl is not JSON: " + share.error.text(), LogType::Warning);
        }
    }
    if (const std::string* v = title(Game::SHOWINTERSTITIALONLAUNCH)) {
        // A boolean as text: anything but "true" (any case) is false.
        std::string lower = *v;
        // Lowers the letters A to Z only, without regard to locale: "TRUE" becomes "true" and
        // matches, while " true" with its space does not.
        for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        game.showInterstitialOnLaunch = lower == "true";
        log(std::string("Game.SHOWINTERSTITIALONLAUNCH ") + boolText(game.showInterstitialOnLaunch));
    }
    if (const std::string* v = title(Game::INTERSTITIALONLAUNCHFREQUNCY)) {
        game.interstitialLaunchFrequncy = parseIntOrZero(*v);
        log("Game.INTERSTITIALONLAUNCHFREQUNCY " + std::to_string(game.interstitialLaunchFrequncy));
    }
    // Raised after every field above is filled, so a listener can read the whole record at once.
    // Answers to the writes started here may still be on their way.
    onPlayfabSetupCompleteEvent.raise(true);
}

// Sends one value and reports nothing to the caller. While ready() is false the value is dropped,
// not queued. Key and value are copied into strings because the resends outlive the caller's
// views.
void PlayFabManager::UpdateUserData(std::string_view key, std::string_view value, bool isPrivate) {
    if (!ready()) return;
    sendUserData(std::string(key), std::string(value), isPrivate, kUpdateUserDataRetries);
}

// The budget is the number of resends still allowed. With a budget of 2 the value goes out at most
// three times, with 2, 1 and 0 left.
void PlayFabManager::sendUserData(std::string key, std::string value, bool isPrivate, int budget) {
    const UserDataPermission permission = isPrivate ? UserDataPermission::Private : UserDataPermission::Public;
    client_.UpdateUserData(key, value, permission,
                           [this, alive = lifetime_.watch(), key, value, isPrivate, budget](
                               BackendResult<BackendDone> r) {
                               if (!alive.alive() || r) return;
                               log("Got error setting user data " + backendErrorName(r.error.code));
                               // A resend follows at once, without a delay, so it is skipped when
                               // the connection is down; otherwise the budget would be spent in
                               // quick succession with no chance of success.
                               if (!connected() || budget - 1 < 0) return;
                               sendUserData(key, value, isPrivate, budget - 1);
                           });
}

// Looks only at the data received at sign-in; values written since then by UpdateUserData do not
// show up. The pointer leads into the map and must not be kept across another sign-in, which
// replaces the map.
const BackendUserDataRecord* PlayFabManager::GetLcoalPlayerTitleDataValue(std::string_view key) const {
    const auto it = completeUserData.find(key);
    return it == completeUserData.end() ? nullptr : &it->second;
}

// Answers from the sign-in copy before it returns, with no request. GetPlayerTitleData and
// GetUserData ask the backend instead.
void PlayFabManager::GetLocalPlayerTitleData(std::string_view key, const BoolTextCallback& callback) const {
    const BackendUserDataRecord* record = GetLcoalPlayerTitleDataValue(key);
    if (callback) callback(record != nullptr, record != nullptr ? record->value : std::string());
}

void PlayFabManager::GetPlayerTitleData(const std::string& playfabId, const std::string& key,
                                        BoolTextCallback callback) {
    readUserData(playfabId, key, true, std::move(callback));
}

// Shared read of one key. A missing key answers false in every case; a failed request answers
// false only if callBackOnError is set, and is reported as a GameError either way. While ready()
// is false nothing is sent and the callback is not called.
void PlayFabManager::readUserData(const std::string& playfabId, const std::string& key, bool callBackOnError,
                                  BoolTextCallback callback) {
    if (!ready()) return;
    client_.GetUserData(
        playfabId, {key},
        [this, alive = lifetime_.watch(), playfabId, key, callBackOnError, callback = std::move(callback)](
            BackendResult<std::map<std::string, BackendUserDataRecord, std::less<>>> r) {
            if (!alive.alive()) return;
            if (!r) {
                gameError("GetPlayerTitleData", r.error.message);
                if (callback && callBackOnError) callback(false, {});
                return;
            }
            const auto it = r.value->find(key);
            if (it == r.value->end()) {
                log("No user data available " + key + " playfabId " + playfabId);
                if (callback) callback(false, {});
                return;
            }
            log("GetPlayerTitleData available " + key + " data.Value " + it->second.value);
            if (callback) callback(true, it->second.value);
        });
}

void PlayFabManager::GetPlayerAccountInfo(const std::string& playfabId, AccountCallback callback) {
    if (!ready()) return;
    client_.GetAccountInfo(playfabId, [this, alive = lifetime_.watch(), callback = std::move(callback)](
                                          BackendResult<BackendProfile> r) {
        if (!alive.alive()) return;
        if (!r) {
            gameError("GetPlayerAccountInfo", r.error.message);
            if (callback) callback(false, {});
            return;
        }
        if (callback) callback(true, *r.value);
    });
}

void PlayFabManager::UpdateUserTitleDisplayName(const std::string& name) {
    if (!ready()) return;
    log("Updating User Display name : " + name);
    client_.UpdateUserTitleDisplayName(name, [this, alive = lifetime_.watch(), name](BackendResult<BackendDone> r) {
        if (!alive.alive()) return;
        if (!r) {
            gameError("UpdateUserTitleDisplayName", r.error.message);
            return;
        }
        // The name is taken over only once the backend has accepted it, so a refused name leaves
        // the profile and the cached account as they were.
        ctx_.PlayerProfile.setPlayerName(name);
        if (userAccountInfo) userAccountInfo->displayName = name;
        log("Updated User Display name : " + name);
    });
}

void PlayFabManager::UpdateUserAvatarURL(const std::string& url) {
    if (!ready()) return;
    client_.UpdateAvatarUrl(url, [this, alive = lifetime_.watch(), url](BackendResult<BackendDone> r) {
        if (!alive.alive()) return;
        if (!r) {
            gameError("UpdateUserAvatarURL", r.error.message);
            return;
        }
        // The cached account exists only after a sign-in payload was processed; before that there
        // is nothing to keep in step.
        if (userAccountInfo) userAccountInfo->avatarUrl = url;
    });
}

std::string PlayFabManager::GetLocalUserAvatarURL() const {
    if (!userAccountInfo) {
        ctx_.Game.Log("GetUserAvatarURL Error : userAccountInfo is null", LogType::Error);
        return {};
    }
    return userAccountInfo->avatarUrl;
}

std::string PlayFabManager::avatarPicture(int index) const {
    const auto& avatars = ctx_.currentGameData().guestAvatars;
    // Negative means no avatar. The check also protects the cast to an unsigned type below, where
    // -1 would turn into a huge index.
    if (index < 0 || avatars.empty()) return {};
    // An index past the build's list (a record from another build) shows the first avatar.
    if (static_cast<std::size_t>(index) >= avatars.size()) index = 0;
    // With a list of 8 pictures, index 3 gives the fourth one and index 12 has been turned into 0,
    // the first.
    return avatars[static_cast<std::size_t>(index)];
}

// Tries three sources in order. A web address answers with an empty picture, an index of 0 or more
// answers from the build's list, both before this method returns; only a negative index costs a
// request for the player's account.
void PlayFabManager::GetProfileImage(const std::string& playfabID, const std::string& avatarUrl,
                                     PictureCallback callback) {
    if (!callback) return;
    if (ExtensionUtils::IsValidURL(avatarUrl)) {
        log("Error. Get FB Picture Failed pictures are not downloaded by this client");
        callback({});
        return;
    }
    const int index = parseAvatarIndex(avatarUrl);
    if (index >= 0) {
        callback(avatarPicture(index));
        return;
    }
    GetPlayerAccountInfo(playfabID, [this, callback](bool ok, const BackendProfile& account) {
        if (!ok) {
            callback({});
            return;
        }
        const int own = parseAvatarIndex(account.avatarUrl);
        if (own >= 0) callback(avatarPicture(own));
    });
}

void PlayFabManager::GetLocalPlayerProfileImage(const PictureCallback& callback) {
    if (!callback) return;
    int index = guestAvatarIndex;
    // Without an account copy the address is empty and parses to 0, so the first avatar is shown.
    if (index < 0) index = parseAvatarIndex(GetLocalUserAvatarURL());
    if (index < 0) return;
    callback(avatarPicture(index));
}

// Gives the picture directly instead of through a callback, and falls back to the index in the
// preferences where GetLocalPlayerProfileImage falls back to the account.
std::string PlayFabManager::profilePicture() const {
    const int index = guestAvatarIndex >= 0 ? guestAvatarIndex : ctx_.PlayerPreference.avatarIndex();
    return avatarPicture(index);
}

void PlayFabManager::SubmitStatistic(const std::string& statisticName, int statisticValue) {
    if (!ready()) return;
    log("SubmitStats : " + std::to_string(statisticValue));
    client_.UpdatePlayerStatistic(
        statisticName, statisticValue,
        [this, alive = lifetime_.watch(), statisticName, statisticValue](BackendResult<BackendDone> r) {
            if (!alive.alive()) return;
            if (r) {
                log(statisticName + " SubmitStats Success");
                return;
            }
            log("SubmitStats failed " + r.error.text());
            gameError("SubmitStats",
                      r.error.message + "key " + statisticName + " value " + std::to_string(statisticValue));
        });
}

// Sends a player event with at most one key and value. It needs only the session flag, not
// ready(). A failure is just logged: gameError itself goes through here, so reporting it would
// make each failed event send another.
void PlayFabManager::LogEvent(GameEvents eventName, std::optional<EventBody> body) {
    if (!loggedInToCurrentSession_) return;
    const std::string name(toString(eventName));
    std::vector<std::pair<std::string, std::string>> entries;
    if (body) entries.emplace_back(body->key, body->value);
    client_.WritePlayerEvent(name, std::move(entries), [this, alive = lifetime_.watch(), name](BackendResult<BackendDone> r) {
        if (!alive.alive()) return;
        log((r ? "LogEvent success :  " : "LogEvent failed :  ") + name);
    });
}

// Reports a failed operation as a GameError event whose key is the operation with "Error" added,
// such as "AddFriendError". Without a signed-in session LogEvent drops it.
void PlayFabManager::gameError(std::string_view operation, const std::string& message) {
    LogEvent(GameEvents::GameError, EventBody{std::string(operation) + "Error", message});
}

void PlayFabManager::SendEvent(std::string_view name, std::string_view key, std::string_view value) {
    // Finds the event by comparing names over the enum's values from 0 up to VisitPebbleAdLink.
    // The values must stay without gaps and that one must stay last, or events added after it
    // would be reported as unknown.
    for (int i = 0; i <= static_cast<int>(GameEvents::VisitPebbleAdLink); ++i) {
        const auto event = static_cast<GameEvents>(i);
        if (toString(event) == name) {
            LogEvent(event, EventBody{std::string(key), std::string(value)});
            return;
        }
    }
    ctx_.Game.Log("SendEvent unknown event " + std::string(name), LogType::Warning);
}

void PlayFabManager::IncrementAchievement(std::string_view achievementId, int count) {
    achievements.IncrementAchievement(achievementId, count);
}

// ---------------------------------------------------------------- coins

void PlayFabManager::InitCurrency(int balance) {
    // Starts over from the given balance, replacing any counter from an earlier sign-in. Until
    // this has run once, currency_ is empty and AddCoins and SubtractCoins do nothing.
    currency_.reset();
    currency_.emplace(
        balance, OnPlayerCoinsUpdatedEvent,
        [this](bool add, int amount) {
            // The backend takes positive amounts only: a negative addition is a subtraction of its size, and
            // a change of nothing is not sent.
            if (amount == 0) return;
            if (amount < 0) {
                // Adding -50 becomes a subtraction of 50, and subtracting -50 becomes an addition
                // of 50.
                add = !add;
                // The smallest int has no positive counterpart, and negating it would overflow. It
                // is capped at the largest int, one less than its true size.
                amount = amount == std::numeric_limits<int>::min() ? std::numeric_limits<int>::max() : -amount;
            }
            // The id is drawn once per change, not once per send. Resends carry it on, while two
            // separate changes of the same size get different ids and both count.
            sendCurrency(add, amount, randomHex(16), 0);
        },
        [this](int newBalance) {
            ctx_.playSound(AudioClips::CoinJingle, 1.0f);
            ctx_.PlayerPreference.setCoins(newBalance);
        });
}

void PlayFabManager::AddCoins(int amount) {
    if (currency_) currency_->AddCoins(amount);
}

void PlayFabManager::SubtractCoins(int amount) {
    if (currency_) currency_->SubtractCoins(amount);
}

// Sends one coin change and, after a retryable error, sends it again with the same id. Attempts
// count from 0, so there are at most kCurrencyRetries resends after the first send. The wait
// doubles each time: one, two, then four times kCurrencyRetryDelay.
void PlayFabManager::sendCurrency(bool add, int amount, std::string requestId, int attempt) {
    auto done = [this, alive = lifetime_.watch(), add, amount, requestId, attempt](BackendResult<int> r) {
        if (!alive.alive()) return;
        const std::string what = std::string(add ? "AddCoins " : "SubtractCoins ") + std::to_string(amount);
        if (r) {
            // The backend's balance is only logged; the local counter is not corrected from it.
            log(what + " backend balance " + std::to_string(*r.value));
            return;
        }
        log(what + " failed " + r.error.text());
        if (!retryable(r.error) || attempt >= kCurrencyRetries) return;
        // The change may have landed before its answer was lost; the same id makes the backend apply it once.
        ctx_.scheduler.invokeDelayed(lifetime_, kCurrencyRetryDelay * (1 << attempt),
                                     [this, add, amount, requestId, attempt] {
                                         sendCurrency(add, amount, requestId, attempt + 1);
                                     });
    };
    const std::string code(Game::CURRENCY_COINS);
    if (add)
        client_.AddUserVirtualCurrency(code, amount, requestId, std::move(done));
    else
        client_.SubtractUserVirtualCurrency(code, amount, requestId, std::move(done));
}

// ---------------------------------------------------------------- leaderboards, friends, news

LeaderboardItem PlayFabManager::toLeaderboardItem(const BackendLeaderboardEntry& entry) {
    LeaderboardItem item;
    item.name = entry.displayName;
    item.playfabID = entry.playFabId;
    item.pictureURL = entry.avatarUrl;
    // The backend counts positions from 0 and the item from 1, so entry 0 becomes position 1.
    item.position = entry.position + 1;
    item.score = entry.statValue;
    return item;
}

// Common path of the three leaderboard requests, which differ only in scope and in the operation
// name used for logs and events. That name is copied into the callback because the view may be
// gone when the answer arrives. While ready() is false the callback is not called.
void PlayFabManager::leaderboard(LeaderboardScope scope, const std::string& name, int max,
                                 std::string_view operation, LeaderboardCallback callback) {
    if (!ready()) return;
    client_.GetLeaderboard(scope, name, max,
                           [this, alive = lifetime_.watch(), op = std::string(operation),
                            callback = std::move(callback)](BackendResult<std::vector<BackendLeaderboardEntry>> r) {
                               if (!alive.alive()) return;
                               if (!r) {
                                   ctx_.Game.Log(op + " failed " + r.error.text(), LogType::Error);
                                   if (callback) callback(false, {});
                                   gameError(op, r.error.message);
                                   return;
                               }
                               log(op + " entries " + std::to_string(r.value->size()));
                               if (callback) callback(true, *r.value);
                           });
}

void PlayFabManager::GetTopPlayersLeaderboard(const std::string& leaderboardName, int maxResultsCount,
                                              LeaderboardCallback callback) {
    log("GetTopPlayersLeaderboard " + leaderboardName);
    leaderboard(LeaderboardScope::Top, leaderboardName, maxResultsCount, "GetTopPlayersLeaderboard",
                std::move(callback));
}

void PlayFabManager::GetLeaderboardAroundCurrentUser(const std::string& leaderboardName, int maxResultsCount,
                                                     LeaderboardCallback callback) {
    log("GetLeaderboardAroundCurrentUser");
    leaderboard(LeaderboardScope::AroundPlayer, leaderboardName, maxResultsCount,
                "GetLeaderboardAroundCurrentUser", std::move(callback));
}

void PlayFabManager::GetFriendsLeaderboardAroundCurrentUser(const std::string& leaderboardName,
                                                            int maxResultsCount, LeaderboardCallback callback) {
    log("GetFriendsLeaderboardAroundCurrentUser");
    leaderboard(LeaderboardScope::FriendsAroundPlayer, leaderboardName, maxResultsCount,
                "GetFriendsLeaderboardAroundCurrentUser", std::move(callback));
}

void PlayFabManager::GetFriendsList(FriendsCallback callback) {
    if (!ready()) return;
    client_.GetFriendsList([this, alive = lifetime_.watch(), callback = std::move(callback)](
                               BackendResult<std::vector<BackendFriend>> r) {
        if (!alive.alive()) return;
        if (!r) {
            log("GetFriendsListError : " + r.error.message);
            if (callback) callback(false, {});
            gameError("GetFriendsList", r.error.message);
            return;
        }
        if (callback) callback(true, *r.value);
    });
}

void PlayFabManager::AddFriend(const std::string& friendPlayfabID) {
    if (!ready()) return;
    client_.AddFriend(friendPlayfabID, [this, alive = lifetime_.watch()](BackendResult<BackendDone> r) {
        if (!alive.alive()) return;
        if (!r) {
            log("Friend add failed!");
            gameError("AddFriend", r.error.message);
            return;
        }
        log("Friend added successfully!");
        // Each added friend moves all three achievements forward by one.
        for (std::string_view id : {"add1friend", "add10friends", "add25friends"})
            achievements.IncrementAchievement(id, 1);
    });
}

// Unlike the overload above, this one checks only the connection, hands the outcome to the caller,
// and neither counts achievements nor sends a GameError event.
void PlayFabManager::AddFriend(const std::string& friendPlayfabID, BoolTextCallback callback) {
    if (!connected()) return;
    log("AddFriend friendPlayfabID " + friendPlayfabID);
    client_.AddFriend(friendPlayfabID, [this, alive = lifetime_.watch(), friendPlayfabID,
                                        callback = std::move(callback)](BackendResult<BackendDone> r) {
        if (!alive.alive()) return;
        if (!r) {
            log("Friend add failed! " + r.error.message);
            if (callback) callback(false, r.error.message);
            return;
        }
        log("Friend added successfully! " + friendPlayfabID);
        if (callback) callback(true, "success");
    });
}

void PlayFabManager::RemoveFriend(const std::string& friendPlayfabID, BoolTextCallback callback) {
    if (!ready()) return;
    client_.RemoveFriend(friendPlayfabID, [this, alive = lifetime_.watch(), callback = std::move(callback)](
                                              BackendResult<BackendDone> r) {
        if (!alive.alive()) return;
        if (!r) {
            log("Friend remove failed!");
            // On failure the text is the backend's message, on success the word "success", so the
            // caller can show it or tell the two apart by the flag.
            if (callback) callback(false, r.error.message);
            gameError("RemoveFriend", r.error.message);
            return;
        }
        log("Friend removed successfully!");
        if (callback) callback(true, "success");
    });
}

// Reads from another player's record the same key that onLoginSuccess reads from the player's own.
void PlayFabManager::GetOneSignalId(const std::string& playfabId, BoolTextCallback callback) {
    GetPlayerTitleData(playfabId, std::string(Game::PTD_PUSHID), std::move(callback));
}

// Asks for a single news item and sends the request without checking ready(). The callback gets
// false both when the request fails and when there is no news; only the log tells them apart.
void PlayFabManager::FetchTitleNews(NewsCallback callback) {
    client_.GetTitleNews(1, [this, alive = lifetime_.watch(), callback = std::move(callback)](
                                BackendResult<std::vector<BackendNewsItem>> r) {
        if (!alive.alive()) return;
        if (!r) {
            ctx_.Game.Log("GetTitleNews failed " + r.error.text(), LogType::Error);
            if (callback) callback(false, {}, {});
            return;
        }
        log("Got latest news! " + std::to_string(r.value->size()));
        if (!callback) return;
        if (r.value->empty())
            callback(false, {}, {});
        else
            callback(true, r.value->front().title, r.value->front().body);
    });
}

// Reads the signed-in player's own record afresh from the backend. A missing key answers false,
// but a failed request does not call back at all, so a caller must not wait for an answer.
void PlayFabManager::GetUserData(std::string_view key, DataCallback callback) {
    readUserData(ctx_.PlayerProfile.playFabID, std::string(key), false, std::move(callback));
}

}  // namespace gr
