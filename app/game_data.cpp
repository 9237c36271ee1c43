/*
 * Turns the JSON settings text into checked records and then picks the skin in force.
 * parseGameSkins reads the root members and cipher settings first, then each skin through
 * readGameData and a reader for its look. The readers share one error string, so the first fault
 * turns later reads into no-ops and is the one reported. Settings are handed out only when the
 * whole document has passed. GameSkins then owns them and relies on there being at least one skin,
 * which the parser enforces.
 */
#include "app/game_data.h"

#include <algorithm>
#include <cassert>
#include <limits>

#include "platform/json.h"

// Generated from data/game_skins.json by the build.
extern const std::string_view gr_game_skins_json;

namespace gr {
namespace {

using nlohmann::json;

// Reads members of one object into fields, remembering the first fault with the member's path.
class FieldReader {
  public:
    // Keeps references to the object and the error string, so both must outlive the reader; the
    // path is its own copy. The error may already hold a fault from another reader, in which case
    // this one reads nothing.
    FieldReader(const json& object, std::string path, std::string& error)
        : object_(object), path_(std::move(path)), error_(error) {}

    void text(std::string_view key, std::string& out) {
        if (const json* value = member(key)) {
            if (value->is_string())
                out = value->get<std::string>();
            else
                fail(key, "a text");
        }
    }
    void integer(std::string_view key, int& out) {
        if (const json* value = member(key)) {
            // The range is tested on the 64-bit value before narrowing, so 2147483648 is refused
            // instead of turning into a negative int. A number written with a fraction, such as
            // 3.0, is not an integer here and fails too.
            if (value->is_number_integer() && value->get<std::int64_t>() >= std::numeric_limits<int>::min() &&
                value->get<std::int64_t>() <= std::numeric_limits<int>::max())
                out = static_cast<int>(value->get<std::int64_t>());
            else
                fail(key, "an integer");
        }
    }
    void boolean(std::string_view key, bool& out) {
        if (const json* value = member(key)) {
            if (value->is_boolean())
                out = value->get<bool>();
            else
                fail(key, "true or false");
        }
    }
    void texts(std::string_view key, std::vector<std::string>& out) {
        if (const json* value = member(key)) {
            if (!value->is_array()) return fail(key, "a list of texts");
            // Items gather in a local list so that a bad one halfway leaves the field as it was. A
            // good list replaces the previous content as a whole, and an empty list clears it.
            std::vector<std::string> list;
            for (const json& item : *value) {
                if (!item.is_string()) return fail(key, "a list of texts");
                list.push_back(item.get<std::string>());
            }
            out = std::move(list);
        }
    }
    // The parser is passed in because each enumeration has its own; Enum is deduced from the
    // field, and the parser must return that same type.
    template <typename Enum>
    void enumeration(std::string_view key, Enum& out, std::optional<Enum> (*parse)(std::string_view)) {
        if (const json* value = member(key)) {
            // A value that is not a text becomes nullopt, so a wrong type and an unknown name end
            // in the same message.
            std::optional<Enum> parsed = value->is_string() ? parse(value->get<std::string>()) : std::nullopt;
            if (parsed)
                out = *parsed;
            else
                fail(key, "a member name");
        }
    }
    // Every typed read goes through here, which makes it the one place that stops reading after a
    // fault. Null means either that or an absent key, and in both cases the caller leaves its
    // field alone.
    const json* member(std::string_view key) const {
        if (!error_.empty()) return nullptr;
        return findMember(object_, key);
    }
    // The path is joined to the key as it stands, so it must be empty or end in a dot:
    // "skins[1].gameData." and "bundleCode" give "skins[1].gameData.bundleCode must be an
    // integer".
    void fail(std::string_view key, std::string_view expected) {
        if (error_.empty()) error_ = path_ + std::string(key) + " must be " + std::string(expected);
    }

  private:
    const json& object_;
    std::string path_;
    std::string& error_;
};

// Fills one record in place over its defaults. A fault leaves the record partly filled, so the
// caller must check the error before using it.
void readGameData(const json& object, const std::string& path, GameData& data, std::string& error) {
    FieldReader r(object, path, error);
    r.integer("gameVersion", data.gameVersion);
    r.enumeration("gameMode", data.gameMode, &parseGameMode);
    r.boolean("useLogs", data.useLogs);
    r.text("gameTitle", data.gameTitle);
    r.text("publisherName", data.publisherName);
    r.text("bundleIdentifier", data.bundleIdentifier);
    r.text("bundleVersion", data.bundleVersion);
    r.integer("bundleCode", data.bundleCode);
    r.boolean("usePlayfab", data.usePlayfab);
    r.text("playfabID", data.playfabID);
    r.boolean("usePhoton", data.usePhoton);
    r.text("photonID", data.photonID);
    r.text("photonChatID", data.photonChatID);
    r.boolean("useFacebook", data.useFacebook);
    r.text("facebookID", data.facebookID);
    r.boolean("useIAP", data.useIAP);
    r.boolean("useAnalytics", data.useAnalytics);
    r.text("androidBannerID", data.androidBannerID);
    r.text("androidInterstitialID", data.androidInterstitialID);
    r.text("androidExitInterstitialID", data.androidExitInterstitialID);
    r.text("androidRewardID", data.androidRewardID);
    r.text("androidNativeAdID", data.androidNativeAdID);
    r.text("iosBannerID", data.iosBannerID);
    r.text("iosInterstitialID", data.iosInterstitialID);
    r.text("iosRewardID", data.iosRewardID);
    r.text("iosNativeAdID", data.iosNativeAdID);
    r.text("iosAdmobAppID", data.iosAdmobAppID);
    r.boolean("useVidraAds", data.useVidraAds);
    r.text("vidraAdAppIDAndroid", data.vidraAdAppIDAndroid);
    r.text("vidraAdAppIDiOS", data.vidraAdAppIDiOS);
    r.boolean("didEncryptAdIDs", data.didEncryptAdIDs);
    r.integer("rewardAdCoins", data.rewardAdCoins);
    r.text("backgroundMusicClip", data.backgroundMusicClip);
    r.texts("guestAvatars", data.guestAvatars);
    r.text("appIcon", data.appIcon);
    r.texts("icons", data.icons);
    r.text("androidAdaptiveIconBG", data.androidAdaptiveIconBG);
    r.text("androidAdaptiveIconForground", data.androidAdaptiveIconForground);
    r.text("storeHost", data.storeHost);
    // The type check alone lets any text through, so the form is checked here. The error is tested
    // first to keep an earlier fault from being overwritten, and an empty host passes because it
    // means no store links.
    if (error.empty() && !data.storeHost.empty() && !isStoreHost(data.storeHost))
        error = path + "storeHost must be an http or https address of a host without a path";
    r.text("privacyPolicyURL", data.privacyPolicyURL);
    r.text("facebookPageURL", data.facebookPageURL);
    r.text("androidDeveloperID", data.androidDeveloperID);
    r.enumeration("baseGoogleLink", data.baseGoogleLink, &parseBaseGoogleLink);
    r.text("iosDeveloperID", data.iosDeveloperID);
    r.text("iosAPPID", data.iosAPPID);
    r.text("macAPPID", data.macAPPID);
    r.text("appShareURLAndroid", data.appShareURLAndroid);
    r.text("appShareURLiOS", data.appShareURLiOS);
    r.text("appShareURLMac", data.appShareURLMac);
    r.text("appShareURLWebGL", data.appShareURLWebGL);
    r.text("appShareURLUWP", data.appShareURLUWP);
    r.text("moreGamesSource", data.moreGamesSource);
    // An absent member passes because the field starts as "host"; an explicit empty text does not.
    if (error.empty() && data.moreGamesSource != "google" && data.moreGamesSource != "ios" &&
        data.moreGamesSource != "host")
        error = path + "moreGamesSource must be google, ios or host";
    r.text("moreGamesListURL", data.moreGamesListURL);
    r.text("moreGamesLookupURL", data.moreGamesLookupURL);
    r.text("moreGamesSettingsURL", data.moreGamesSettingsURL);
    r.text("crossPromotionData", data.crossPromotionData);
    r.text("keystoreFileName", data.keystoreFileName);
    r.text("keyaliasName", data.keyaliasName);
}

// Decodes two digits per byte, high half first, in either case: "a7" gives 10 * 16 + 7 = 167. Odd
// lengths and other characters give nullopt, while empty text gives an empty list, so the caller
// has to check the size.
std::optional<std::vector<unsigned char>> parseHex(std::string_view text) {
    if (text.size() % 2 != 0) return std::nullopt;
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::vector<unsigned char> out;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = digit(text[i]);
        const int low = digit(text[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        out.push_back(static_cast<unsigned char>(high * 16 + low));
    }
    return out;
}

}  // namespace

bool isStoreHost(std::string_view address) {
    std::string_view rest;
    // Without a matching scheme the rest stays empty, and the empty-host test below then refuses
    // the address. The comparison is case-sensitive.
    for (std::string_view scheme : {std::string_view("https://"), std::string_view("http://")})
        if (address.substr(0, scheme.size()) == scheme) rest = address.substr(scheme.size());
    // With no colon the position is npos, and substr then takes everything that is left as the
    // host.
    const std::size_t colon = rest.find(':');
    const std::string_view host = rest.substr(0, colon);
    const auto hostChar = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
               c == '.';
    };
    if (host.empty() || host.front() == '.' || host.front() == '-' || host.back() == '.' ||
        !std::all_of(host.begin(), host.end(), hostChar))
        return false;
    if (colon == std::string_view::npos) return true;
    const std::string_view port = rest.substr(colon + 1);
    return !port.empty() && port.size() <= 5 &&
           std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; });
}

GameSkinsParse parseGameSkins(std::string_view text) {
    GameSkinsParse out;
    JsonResult document = parseJson(text);
    if (!document) {
        out.error = "game skins: " + document.error.text();
        return out;
    }
    // A reference into the parsed document, which therefore has to stay alive until the last skin
    // is read.
    const json& root = *document.value;
    if (!root.is_object()) {
        out.error = "game skins: the document must be an object";
        return out;
    }
    GameSkinsSettings settings;
    std::string error;
    FieldReader r(root, "", error);
    r.texts("gameUIStates", settings.gameUIStates);
    r.texts("gameWindowTypes", settings.gameWindowTypes);
    r.integer("skinIndex", settings.skinIndex);
    r.text("adsDecryptKey", settings.adIdCipher.adsDecryptKey);
    std::string saltHex;
    r.text("adsDecryptSalt", saltHex);
    // Both cipher settings are mandatory in effect: left out, they stay empty and miss their
    // required sizes. The checks wait for a clean read so that a type fault is reported as such.
    if (error.empty()) {
        if (settings.adIdCipher.adsDecryptKey.size() != 8)
            error = "adsDecryptKey must be 8 characters";
        else if (auto salt = parseHex(saltHex); !salt || salt->size() != 12)
            error = "adsDecryptSalt must be 24 hex digits";
        else
            settings.adIdCipher.salt = std::move(*salt);
    }
    // Null stands for an absent list as well as an earlier fault; either way the error is set
    // before the loop, whose condition tests it before touching the pointer.
    const json* skins = error.empty() ? findMember(root, "skins") : nullptr;
    if (error.empty() && (skins == nullptr || !skins->is_array() || skins->empty()))
        error = "skins must be a non-empty list";
    for (std::size_t i = 0; error.empty() && i < skins->size(); ++i) {
        const json& item = (*skins)[i];
        // Carries the zero-based position into the messages, so a fault in the second skin starts
        // with "skins[1].".
        const std::string path = "skins[" + std::to_string(i) + "].";
        GameSkin skin;
        if (!item.is_object()) {
            error = path + " must be an object";
            break;
        }
        // A skin without gameData is accepted and keeps the default record.
        if (const json* data = findMember(item, "gameData")) {
            if (data->is_object())
                readGameData(*data, path + "gameData.", skin.gameData, error);
            else
                error = path + "gameData must be an object";
        }
        // Skipped after a fault in gameData, so its message is not replaced by one about uiData.
        if (const json* ui = findMember(item, "uiData"); ui != nullptr && error.empty()) {
            if (ui->is_object())
                FieldReader(*ui, path + "uiData.", error).text("name", skin.uiData.name);
            else
                error = path + "uiData must be an object";
        }
        // The document's order is kept because skinIndex counts positions in this list.
        settings.skins.push_back(std::move(skin));
    }
    // The skins gathered so far are dropped with the local settings, so a failed parse returns an
    // error and no settings.
    if (!error.empty()) {
        out.error = "game skins: " + error;
        return out;
    }
    out.settings = std::move(settings);
    return out;
}

std::string_view builtInGameSkinsJson() {
    return gr_game_skins_json;
}

GameSkins::GameSkins(GameSkinsSettings settings, std::function<bool()> useGameSkinCleaner)
    : settings_(std::move(settings)), useGameSkinCleaner_(std::move(useGameSkinCleaner)) {
    // An empty list would make the last index -1, giving the clamp in currentSkin reversed bounds
    // and nothing to return.
    assert(!settings_.skins.empty());
}

int GameSkins::currentSkinIndex() const {
    // The flag is asked for on each call, so a change takes effect at the next lookup. An empty
    // function counts as a flag that is not set.
    if (useGameSkinCleaner_ && useGameSkinCleaner_()) return 0;
    return settings_.skinIndex;
}

const GameSkin& GameSkins::currentSkin() const {
    const int last = static_cast<int>(settings_.skins.size()) - 1;
    // skinIndex is not checked against the list while parsing, so it is limited here: with three
    // skins, 7 selects skin 2 and -1 selects skin 0.
    const int index = std::clamp(currentSkinIndex(), 0, last);
    return settings_.skins[static_cast<std::size_t>(index)];
}

}  // namespace gr
