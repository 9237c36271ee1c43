/*
 * Maps each setting, counter and balance to a named key in the preference store, with a default
 * for a key that is not there. Construction prepares a store that lacks the set-up mark, and from
 * then on getters and setters go straight to the store. Enumerations are stored as names and
 * parsed on each read, falling back to a default with a log line when the text is unknown. Setters
 * do not flush; the values are saved when save() is called. The coin setter and the four
 * table-look setters also raise events, after writing.
 */
#include "app/player_preference.h"

namespace gr {
namespace {

// These texts are the keys in stores already on devices. Changing one makes the getter miss the
// saved value and return its default.
constexpr std::string_view kPlayerName = "playerName";
constexpr std::string_view kAvatarIndex = "avatarIndex";
constexpr std::string_view kCoins = "coins";
constexpr std::string_view kPlayerXP = "playerXP";
constexpr std::string_view kGamesPlayed = "gamesPlayed";
constexpr std::string_view kGamesWon = "gamesWon";
constexpr std::string_view kLaunchCount = "launchCount";
constexpr std::string_view kDidRate = "didRate";
constexpr std::string_view kDefaultLangSelected = "defaultLangSelected";
constexpr std::string_view kDefaultSelectedLangCode = "defaultSelectedLangCode";
constexpr std::string_view kIsSFXEnabled = "isSFXEnabled";
constexpr std::string_view kIsMusicEnabled = "isMusicEnabled";
constexpr std::string_view kIsLoggedIn = "isLoggedIn";
constexpr std::string_view kLoginType = "loginType";
constexpr std::string_view kComputerLevel = "computerLevel";
constexpr std::string_view kFourColourDeck = "fourColourDeck";
constexpr std::string_view kLargeCards = "largeCards";
constexpr std::string_view kAnimationSpeed = "animationSpeed";

}  // namespace

// The store and the logger are kept by reference and must outlive this object. The set-up runs in
// the body, when the members it uses are ready.
PlayerPreference::PlayerPreference(PreferenceStore& store, Logger& logger,
                                   std::function<bool()> announceOfflineCoins)
    : store_(store), logger_(logger), announceOfflineCoins_(std::move(announceOfflineCoins)) {
    runFirstLaunch();
}

void PlayerPreference::runFirstLaunch() {
    // A store that has the mark is left exactly as it is, so a later launch keeps the player's
    // values.
    if (store_.hasKey(kInitialisedKey)) return;
    // Keys without the mark come from an older or broken install: start clean rather than mix them in.
    store_.deleteAll();
    // The wipe is saved by itself before the mark and the starting values are written; the save at
    // the end covers those.
    store_.save();
    store_.setInt(kInitialisedKey, 1);
    // Both sound switches must be written, because getBool reads a missing key as false and a new
    // player would start in silence. Values not set here, such as the name and the counters, rely
    // on their getters' defaults.
    setIsSFXEnabled(true);
    setIsMusicEnabled(true);
    store_.setInt(kCoins, kFirstLaunchCoins);  // no page listens yet, so nothing to announce
    setAvatarIndex(0);
    store_.save();
}

// The first launch writes no name, so the default shows until the player sets one.
std::string PlayerPreference::playerName() const {
    return store_.getString(kPlayerName, kDefaultPlayerName);
}
void PlayerPreference::setPlayerName(std::string_view name) {
    store_.setString(kPlayerName, name);
}
int PlayerPreference::avatarIndex() const {
    return store_.getInt(kAvatarIndex, 0);
}
void PlayerPreference::setAvatarIndex(int index) {
    store_.setInt(kAvatarIndex, index);
}
int PlayerPreference::coins() const {
    return store_.getInt(kCoins, 0);
}

void PlayerPreference::setCoins(int coins) {
    // The old balance has to be read before the write, or the event would carry the new one twice.
    // Going from 1000 to 1500 raises (1000, 1500), and a listener that calls coins() already gets
    // 1500.
    const int old = store_.getInt(kCoins, 0);
    store_.setInt(kCoins, coins);
    // With no subscribers the callback is not even asked. An empty callback counts as a yes.
    if (OnPlayerOfflineCoinsUpdatedEvent.hasSubscribers() &&
        (!announceOfflineCoins_ || announceOfflineCoins_()))
        OnPlayerOfflineCoinsUpdatedEvent.raise(old, coins);
}

int PlayerPreference::playerXP() const {
    return store_.getInt(kPlayerXP, 0);
}
void PlayerPreference::setPlayerXP(int xp) {
    store_.setInt(kPlayerXP, xp);
}
int PlayerPreference::gamesPlayed() const {
    return store_.getInt(kGamesPlayed, 0);
}
void PlayerPreference::setGamesPlayed(int count) {
    store_.setInt(kGamesPlayed, count);
}
int PlayerPreference::gamesWon() const {
    return store_.getInt(kGamesWon, 0);
}
void PlayerPreference::setGamesWon(int count) {
    store_.setInt(kGamesWon, count);
}
int PlayerPreference::launchCount() const {
    return store_.getInt(kLaunchCount, 0);
}
void PlayerPreference::setLaunchCount(int count) {
    store_.setInt(kLaunchCount, count);
}
// As with the other switches, only a stored 1 is true; a missing key or another number reads as
// false.
bool PlayerPreference::didRate() const {
    return getBool(kDidRate);
}
void PlayerPreference::setDidRate(bool value) {
    setBool(kDidRate, value);
}
bool PlayerPreference::defaultLangSelected() const {
    return getBool(kDefaultLangSelected);
}
void PlayerPreference::setDefaultLangSelected(bool value) {
    setBool(kDefaultLangSelected, value);
}

// A missing key is read as the code for English, so a fresh store parses normally. Nothing comes
// back only when the stored text is not a known code.
std::optional<LanguageCode> PlayerPreference::tryDefaultSelectedLangCode() const {
    return parseLanguageCode(store_.getString(kDefaultSelectedLangCode, toString(LanguageCode::en)));
}

// The bad text is logged but not replaced, so each call logs it again until a language is set.
LanguageCode PlayerPreference::defaultSelectedLangCode() const {
    if (auto code = tryDefaultSelectedLangCode()) return *code;
    logger_.log("Stored defaultSelectedLangCode \"" + store_.getString(kDefaultSelectedLangCode) +
                "\" is not a language code; using en");
    return LanguageCode::en;
}

void PlayerPreference::setDefaultSelectedLangCode(LanguageCode code) {
    store_.setString(kDefaultSelectedLangCode, toString(code));
}

bool PlayerPreference::isSFXEnabled() const {
    return getBool(kIsSFXEnabled);
}
void PlayerPreference::setIsSFXEnabled(bool value) {
    setBool(kIsSFXEnabled, value);
}
bool PlayerPreference::isMusicEnabled() const {
    return getBool(kIsMusicEnabled);
}
void PlayerPreference::setIsMusicEnabled(bool value) {
    setBool(kIsMusicEnabled, value);
}
bool PlayerPreference::isLoggedIn() const {
    return getBool(kIsLoggedIn);
}
void PlayerPreference::setIsLoggedIn(bool value) {
    setBool(kIsLoggedIn, value);
}

// A missing key reads as None, which is a valid type, so an empty result here means a damaged
// value and not a player who has yet to choose.
std::optional<LoginType> PlayerPreference::tryLoginType() const {
    return parseLoginType(store_.getString(kLoginType, toString(LoginType::None)));
}

LoginType PlayerPreference::loginType() const {
    if (auto type = tryLoginType()) return *type;
    logger_.log("Stored loginType \"" + store_.getString(kLoginType) + "\" is not a login type; using None");
    return LoginType::None;
}

void PlayerPreference::setLoginType(LoginType type) {
    store_.setString(kLoginType, toString(type));
}

// The text is read once and kept, so the log line shows the same text that failed to parse. A
// missing key gives Basic without a log line.
ComputerLevel PlayerPreference::computerLevel() const {
    const std::string stored = store_.getString(kComputerLevel, toString(ComputerLevel::Basic));
    if (auto level = parseComputerLevel(stored)) return *level;
    logger_.log("Stored computerLevel \"" + stored + "\" is not a level; using Basic");
    return ComputerLevel::Basic;
}

void PlayerPreference::setComputerLevel(ComputerLevel level) {
    store_.setString(kComputerLevel, toString(level));
    // Raised after the write, so a listener that reads the setting back gets the new value. It is
    // raised even when the value is the same as before, as in the other three table-look setters.
    OnTableLookChangedEvent.raise();
}

bool PlayerPreference::fourColourDeck() const {
    return getBool(kFourColourDeck);
}

void PlayerPreference::setFourColourDeck(bool value) {
    setBool(kFourColourDeck, value);
    OnTableLookChangedEvent.raise();
}

// Off until set, since the first launch does not write this key.
bool PlayerPreference::largeCards() const {
    return getBool(kLargeCards);
}

void PlayerPreference::setLargeCards(bool value) {
    setBool(kLargeCards, value);
    OnTableLookChangedEvent.raise();
}

// Handled like computerLevel(): a missing key is quietly Normal, an unknown name is Normal with a
// log line on every read.
AnimationSpeed PlayerPreference::animationSpeed() const {
    const std::string stored = store_.getString(kAnimationSpeed, toString(AnimationSpeed::Normal));
    if (auto speed = parseAnimationSpeed(stored)) return *speed;
    logger_.log("Stored animationSpeed \"" + stored + "\" is not a speed; using Normal");
    return AnimationSpeed::Normal;
}

void PlayerPreference::setAnimationSpeed(AnimationSpeed speed) {
    store_.setString(kAnimationSpeed, toString(speed));
    OnTableLookChangedEvent.raise();
}

}  // namespace gr
