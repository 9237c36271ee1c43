// The backend client of one running client: the guest sign-in and the session flag, the player record
// (coins in "CN", display name and avatar, user data, statistics, title data and the remote switches read
// from it, title events), the achievements document, and the social reads and writes (leaderboards,
// friends, news). It talks to the backend only through platform/backend.h, so the same manager runs on the
// HTTP client of our server in the window and on the in-process backend in tests.
//
// Every operation that needs the network or the session checks first and silently does nothing without
// them (its callback is then never called); failed calls are logged and reported as GameError title events
// named after the operation. A run whose backend cannot be reached goes on with the local record when the
// device signed in before.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/achievements.h"
#include "app/app_enums.h"
#include "app/player_record_backend.h"
#include "backend/currency.h"
#include "backend/game_events.h"
#include "platform/backend.h"
#include "platform/lifetime.h"
#include "ui/menu/menu_services.h"

namespace gr {

class AppDialogs;
class ClientContext;

// One leaderboard row as the panels show it.
struct LeaderboardItem {
    std::string name;
    std::string playfabID;
    std::string pictureURL;
    std::string facebookID;
    std::string profileSprite;
    int position = 0;  // the backend position + 1: the leader is 1
    int score = 0;
};

// One friend-list row.
class FriendItem {
  public:
    FriendItem(std::string name, std::string playfabID, std::string pictureURL)
        : name_(std::move(name)), playfabID_(std::move(playfabID)), pictureURL_(std::move(pictureURL)) {}
    const std::string& name() const { return name_; }
    const std::string& playfabID() const { return playfabID_; }
    const std::string& pictureURL() const { return pictureURL_; }
    const std::string& facebookID() const { return facebookID_; }
    bool selected() const { return selected_; }
    bool isOnline() const { return isOnline_; }
    bool isInvited() const { return isInvited_; }
    void SetName(std::string name) { name_ = std::move(name); }
    void ToggleSelected(bool selected) { selected_ = selected; }
    // Once invited a row stays so: no second invitation goes out.
    void setInvited() { isInvited_ = true; }
    std::string ToString() const;

    std::string profileSprite;

  private:
    std::string name_, playfabID_, pictureURL_, facebookID_;
    bool selected_ = false, isOnline_ = false, isInvited_ = false;
};

// The scene the sign-in shows itself on: its dialogs, the splash status line, the login screen and the
// application's end. The menu attaches it while it is shown; without one the sign-in still runs.
struct PlayFabView {
    AppDialogs* dialogs = nullptr;
    std::function<void(const std::string& status)> setSplashStatus;
    std::function<void()> showLoginScreen;
    std::function<void()> quitApplication;
};

class PlayFabManager final : public LumoUiFramework::MenuBackend, public PlayerRecordBackend {
  public:
    // How often a user data write is sent again after a failure while connected (6 attempts in all).
    static constexpr int kUpdateUserDataRetries = 5;
    // Coin changes whose answer was lost are sent again with the same request id, which the backend
    // applies once; the waits double from the first.
    static constexpr int kCurrencyRetries = 5;
    static constexpr double kCurrencyRetryDelay = 1.0;
    static constexpr int kMaxNameLength = 25;

    using BoolTextCallback = std::function<void(bool success, const std::string& value)>;
    using LeaderboardCallback = std::function<void(bool success, const std::vector<BackendLeaderboardEntry>&)>;
    using FriendsCallback = std::function<void(bool success, const std::vector<BackendFriend>&)>;
    using AccountCallback = std::function<void(bool success, const BackendProfile&)>;
    using PictureCallback = std::function<void(const std::string& picture)>;

    // Attaches itself to the context's PlayerProfile (and detaches when it goes). client must outlive it.
    PlayFabManager(ClientContext& context, BackendClient& client);
    ~PlayFabManager() override;
    PlayFabManager(const PlayFabManager&) = delete;
    PlayFabManager& operator=(const PlayFabManager&) = delete;

    void attachView(PlayFabView view) { view_ = std::move(view); }
    void detachView() { view_ = {}; }

    // --- Sign-in ---
    void Login(LoginType loginType) override;
    bool loggedInToCurrentSession() const override { return loggedInToCurrentSession_; }
    std::string sessionTicket() const override { return client_.sessionTicket(); }
    // The common error handler of sign-in.
    void OnPlayfabError(const BackendError& error);
    // The reason text logged for a failed sign-in.
    static std::string loginErrorReason(const BackendError& error);

    bool isNewAccount = false;
    double startTime = 0;
    std::string oneSignalID;

    // --- The record ---
    // Loads the record returned by the sign-in; ends by raising onPlayfabSetupCompleteEvent(true).
    void ProcessPlayerDataPayLoad(const BackendLogin& payload);
    // Writes one entry of the player's own user data, sent again on failure while connected.
    void UpdateUserData(std::string_view key, std::string_view value, bool isPrivate) override;
    // The entry as it was at sign-in (user data, despite the name); null when there was none.
    const BackendUserDataRecord* GetLcoalPlayerTitleDataValue(std::string_view key) const;
    void GetLocalPlayerTitleData(std::string_view key, const BoolTextCallback& callback) const;
    // One user data entry of any player.
    void GetPlayerTitleData(const std::string& playfabId, const std::string& key, BoolTextCallback callback);
    void GetPlayerAccountInfo(const std::string& playfabId, AccountCallback callback);
    void UpdateUserTitleDisplayName(const std::string& name);
    void UpdateUserAvatarURL(const std::string& url);
    std::string GetLocalUserAvatarURL() const;
    // The picture of another player: a guest avatar index (or, negative, the account's) gives the built-in
    // picture; a web address gives nothing here (pictures are not downloaded by this client).
    void GetProfileImage(const std::string& playfabID, const std::string& avatarUrl, PictureCallback callback);
    void GetLocalPlayerProfileImage(const PictureCallback& callback);
    void SubmitStatistic(const std::string& statisticName, int statisticValue);
    void LogEvent(GameEvents eventName, std::optional<EventBody> body = std::nullopt);

    std::map<std::string, BackendUserDataRecord, std::less<>> completeUserData;
    std::optional<BackendProfile> userAccountInfo;
    std::map<std::string, std::string, std::less<>> completeTitleData;
    AchievementsHandler achievements;
    std::string crossPromotionDataJSON;
    std::string gameRedirectConfig;
    std::string androidShareURL, iosShareURL, shareUrlAvailablePlatformsMessage;

    // --- Leaderboards, friends and news ---
    void GetTopPlayersLeaderboard(const std::string& leaderboardName, int maxResultsCount,
                                  LeaderboardCallback callback);
    void GetLeaderboardAroundCurrentUser(const std::string& leaderboardName, int maxResultsCount,
                                         LeaderboardCallback callback);
    void GetFriendsLeaderboardAroundCurrentUser(const std::string& leaderboardName, int maxResultsCount,
                                                LeaderboardCallback callback);
    void GetFriendsList(FriendsCallback callback);
    // Through an accepted request: advances the friend achievements.
    void AddFriend(const std::string& friendPlayfabID);
    // From the table: needs only the network; no achievement.
    void AddFriend(const std::string& friendPlayfabID, BoolTextCallback callback);
    void RemoveFriend(const std::string& friendPlayfabID, BoolTextCallback callback);
    void GetOneSignalId(const std::string& playfabId, BoolTextCallback callback);
    void FetchTitleNews(NewsCallback callback);

    static LeaderboardItem toLeaderboardItem(const BackendLeaderboardEntry& entry);

    // --- The menu's seam ---
    // The menu's and the lobby's read of the player's own counters: (false) only when the entry is missing,
    // so the caller's "write 0 when missing" never overwrites a count because of a failed read; a failed read
    // is reported and not called back.
    void GetUserData(std::string_view key, DataCallback callback) override;
    void UpdateDisplayName(std::string_view name) override { UpdateUserTitleDisplayName(std::string(name)); }
    void UpdateAvatarUrl(std::string_view url) override { UpdateUserAvatarURL(std::string(url)); }
    void GetTitleNews(NewsCallback callback) override { FetchTitleNews(std::move(callback)); }
    std::string shareMessage() const override { return shareUrlAvailablePlatformsMessage; }
    void SendEvent(std::string_view name, std::string_view key, std::string_view value) override;
    void IncrementAchievement(std::string_view achievementId, int count) override;
    std::string profilePicture() const override;

    // --- The player record's seam ---
    bool hasCurrency() const override { return currency_.has_value(); }
    int currencyBalance() const override { return currency_ ? currency_->totalCoins() : 0; }
    void InitCurrency(int balance) override;
    void AddCoins(int amount) override;
    void SubtractCoins(int amount) override;
    const Currency* currency() const { return currency_ ? &*currency_ : nullptr; }

    // Going to the background saves the achievements.
    void OnApplicationPause(bool paused) { achievements.OnApplicationPause(paused); }

  private:
    void readUserData(const std::string& playfabId, const std::string& key, bool callBackOnError,
                      BoolTextCallback callback);
    void guestLogin();
    void onLoginSuccess(const BackendLogin& login);
    void OnLoginEvent(bool success, LoginType type, bool newAccount, const BackendError* error);
    bool connected() const;
    bool ready() const { return connected() && loggedInToCurrentSession_; }
    void gameError(std::string_view operation, const std::string& message);
    void sendUserData(std::string key, std::string value, bool isPrivate, int budget);
    void sendCurrency(bool add, int amount, std::string requestId, int attempt);
    void leaderboard(LeaderboardScope scope, const std::string& name, int max, std::string_view operation,
                     LeaderboardCallback callback);
    void setSplashStatus(const std::string& text) const;
    std::string avatarPicture(int index) const;
    void log(std::string_view message) const;

    ClientContext& ctx_;
    BackendClient& client_;
    PlayFabView view_;
    bool loggedInToCurrentSession_ = false;
    std::optional<Currency> currency_;
    Lifetime lifetime_;
};

// An avatar address read as an index: unparsable text, an empty one included, gives 0.
int parseAvatarIndex(std::string_view url);

}  // namespace gr
