// The more-games module: a list of the publisher's other games with icons and store links, read from one of
// three sources (the store's developer page, the store's lookup service, our own server's list), ordered by
// the remote settings, kept in the preference store between runs and shown by the views in
// more_games_views.h. Icons are downloaded one at a time and kept as files; what could not be read leaves
// the cached lists and icons as they were.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/app_enums.h"
#include "platform/event.h"
#include "platform/http_client.h"
#include "platform/lifetime.h"
#include "platform/picture.h"
#include "promo/more_games_icon_cache.h"
#include "promo/more_games_readers.h"

namespace gr {

class PreferenceStore;
class PromoPictures;

enum class MG_Source { GooglePlayStore, Itunes, OwnServer };

// The prefix of the source's cache keys: "google", "ios" or "host".
std::string_view MG_Platform(MG_Source source);

// What the module has read: icon address and store link per game, and the picture of each game whose icon
// is loaded (a name for the picture source).
struct MG_Data {
    MG_List IconsPath;
    MG_List GameStoreLink;
    std::map<std::string, std::string, std::less<>> IconsSprite;
};

// The module's events, one set per client: requests from the views and what the module reports.
struct MG_Events {
    // Asks the module to read its source; result gets whether the read worked.
    void ReadStoreData(std::function<void(bool)> result, bool AutoLoadIcons) {
        onReadStoreData.raise(std::move(result), AutoLoadIcons);
    }
    void LoadIcons() { onManualLoadIcons.raise(); }

    Event<std::function<void(bool)>, bool> onReadStoreData;
    Event<> onManualLoadIcons;
    // The games and their pictures once an icon load has ended.
    Event<const MG_Data&> onLoadIconComplete;
    // (ShowBadge, ButtonIconID, BubbleList) once the remote settings were read (or their cache).
    Event<bool, const std::string&, const std::vector<std::string>&> onSettingsReadComplete;
    // A CreateIcons view has added its buttons.
    Event<> OnIconsCreated;
};

struct MG_Options {
    MG_Source source = MG_Source::OwnServer;
    // The publisher's id at the store, or (own server) the list's address.
    std::string DeveloperID;
    // The store's scheme and host (developer page and store links), and the lookup service's address.
    std::string storeHost;
    BaseGoogleLink baseGoogleLink = BaseGoogleLink::dev;
    std::string lookupUrl;
    bool ReadOnStart = true;
    bool AutoLoadIcons = true;
    bool AlwaysUseCachedIcons = false;
    int IconSize = 160;
    int Limit = 10;
    // The remote settings' address; empty: no remote settings.
    std::string settingsUrl;
    // The icon files' folder.
    std::filesystem::path iconFolder;
    PictureLimits iconLimits{std::size_t{512} << 10, 1024, 1024};
    double timeoutSeconds = 15.0;
};

struct MG_Services {
    HttpClient& http;
    PreferenceStore& store;
    const PictureDecoder& decoder;
    PromoPictures& pictures;
    MG_Events& events;
    std::function<void(std::string_view)> log;
};

class MG_MoreGames {
public:
    static constexpr std::string_view kSettingsKey = "MG_ASettings";

    MG_MoreGames(MG_Services services, MG_Options options);
    MG_MoreGames(const MG_MoreGames&) = delete;
    MG_MoreGames& operator=(const MG_MoreGames&) = delete;
    ~MG_MoreGames();

    // Loads the cached lists, reads the remote settings when there are any, then the source when
    // ReadOnStart.
    void Start();
    // Reads the source; result (optional) gets whether it worked. A read while one runs is skipped and
    // reports false.
    void ReadPage(std::function<void(bool)> result = {}, std::optional<bool> autoLoadIcons = {});
    // Loads the icons of every game without a picture, then raises onLoadIconComplete.
    void LoadIcons();

    const MG_Data& GamesData() const { return data_; }
    const std::optional<MG_Settings>& Settings() const { return settings_; }
    const MG_Options& options() const { return options_; }
    bool inProcess() const { return inProcess_; }
    bool loadingIcons() const { return loadingIcons_; }
    std::string PLATFORM() const { return std::string(MG_Platform(options_.source)); }
    // The address the source reads.
    std::string developerUrl() const;
    std::string idsKey() const { return PLATFORM() + "MG_MoreGamesIds"; }
    std::string linksKey() const { return PLATFORM() + "MG_MoreGamesLink"; }

private:
    void log(std::string_view line) const {
        if (services_.log) services_.log(line);
    }
    void loadCache();
    void saveCache();
    void readSettings(std::function<void()> done);
    void applySettings(std::string_view text);
    void orderBySettings();
    MG_ReadResult readDocument(std::string_view body) const;
    void readFailed(const std::string& url, std::function<void(bool)>& result, bool autoLoad);
    void loadCachedIcons(bool onlyMissing);
    std::optional<std::string> keepPicture(const std::string& id, std::string_view bytes);
    void loadNextIcon(std::size_t index);

    MG_Services services_;
    MG_Options options_;
    MG_IconCache iconCache_;
    MG_Data data_;
    std::optional<MG_Settings> settings_;
    bool inProcess_ = false;
    bool loadingIcons_ = false;
    Lifetime lifetime_;
};

}  // namespace gr
