/*
 * Keeps a list of games to promote, with their store links and icons, and reports to its views
 * through events. Start() restores the lists of the last run from the preference store, optionally
 * reads remote settings, and then ReadPage() fetches the document of the configured source and
 * replaces the lists. LoadIcons() then gets the missing pictures one request at a time and raises
 * onLoadIconComplete at the end. All of this works on data_, while inProcess_ and loadingIcons_
 * keep a second read or icon load from starting over a running one. Requests and subscriptions are
 * tied to lifetime_, so their handlers do not outlive the object.
 */
#include "promo/mg_more_games.h"

#include <span>

#include "platform/preference_store.h"
#include "promo/promo_pictures.h"

namespace gr {

std::string_view MG_Platform(MG_Source source) {
    switch (source) {
        case MG_Source::GooglePlayStore:
            return "google";
        case MG_Source::Itunes:
            return "ios";
        case MG_Source::OwnServer:
            return "host";
    }
    // Reached only by a value outside the enumerators, which is treated like the own server.
    return "host";
}

// iconCache_ is built from the member options_, not from the parameter, which has been moved from
// by then. This needs options_ to be declared before iconCache_ in the class.
MG_MoreGames::MG_MoreGames(MG_Services services, MG_Options options)
    : services_(std::move(services)), options_(std::move(options)), iconCache_(options_.iconFolder) {
    // Views ask for a read or an icon load through these events and need no pointer to this
    // object. A read asked for this way always carries its own autoLoad, so options_.AutoLoadIcons
    // does not apply to it.
    services_.events.onReadStoreData.subscribe(
        lifetime_,
        [this](std::function<void(bool)> result, bool autoLoad) { ReadPage(std::move(result), autoLoad); });
    services_.events.onManualLoadIcons.subscribe(lifetime_, [this] { LoadIcons(); });
}

// The map holds only names; the pictures themselves were added to the picture service by
// keepPicture() and must be removed there.
MG_MoreGames::~MG_MoreGames() {
    for (const auto& [id, name] : data_.IconsSprite) services_.pictures.remove(name);
}

// Builds the address ReadPage() requests. For Itunes with DeveloperID 42 and Limit 5 it is
// lookupUrl followed by "?id=42&entity=software&limit=5". For OwnServer, DeveloperID itself is the
// whole address.
std::string MG_MoreGames::developerUrl() const {
    switch (options_.source) {
        case MG_Source::GooglePlayStore:
            return options_.storeHost +
                   (options_.baseGoogleLink == BaseGoogleLink::developer ? "/store/apps/developer?id="
                                                                         : "/store/apps/dev?id=") +
                   options_.DeveloperID;
        case MG_Source::Itunes:
            return options_.lookupUrl + "?id=" + options_.DeveloperID +
                   "&entity=software&limit=" + std::to_string(options_.Limit);
        case MG_Source::OwnServer:
            return options_.DeveloperID;
    }
    return {};
}

// The cache is loaded first, so the lists of the last run are in place while the requests are
// under way and remain if they fail.
void MG_MoreGames::Start() {
    log("MG_MoreGames " + options_.DeveloperID);
    log("MG_MoreGames DeveloperUrl " + developerUrl());
    loadCache();
    const bool readOnStart = options_.ReadOnStart;
    // Runs after the settings request has ended, well or badly. The cached lists are put in order
    // even when no page read follows.
    auto thenRead = [this, readOnStart] {
        orderBySettings();
        if (readOnStart) ReadPage();
    };
    if (!options_.settingsUrl.empty())
        readSettings(thenRead);
    else if (readOnStart)
        ReadPage();
}

// Both lists are cut to the current Limit, which may be smaller than when they were saved.
void MG_MoreGames::loadCache() {
    data_.IconsPath = readCachedList(services_.store.getString(idsKey()), options_.Limit);
    data_.GameStoreLink = readCachedList(services_.store.getString(linksKey()), options_.Limit);
}

void MG_MoreGames::saveCache() {
    services_.store.setString(idsKey(), writeCachedList(data_.IconsPath));
    services_.store.setString(linksKey(), writeCachedList(data_.GameStoreLink));
    services_.store.save();
}

// Reads the remote settings, falling back to the text stored by an earlier run. done is called on
// both paths, because Start() relies on it to begin the page read.
void MG_MoreGames::readSettings(std::function<void()> done) {
    HttpClientRequest request;
    request.url = options_.settingsUrl;
    request.maxResponseBytes = kMaxSettingsBytes;
    request.timeoutSeconds = options_.timeoutSeconds;
    services_.http.send(lifetime_, std::move(request), [this, done = std::move(done)](HttpClientResult r) {
        if (r.ok() && r.response->success()) {
            services_.store.setString(kSettingsKey, r.response->body);
            services_.store.save();
            applySettings(r.response->body);
        } else {
            log("Can not connect to " + options_.settingsUrl);
            log("Trying to read local cache");
            if (services_.store.hasKey(kSettingsKey)) applySettings(services_.store.getString(kSettingsKey));
        }
        // Without usable settings from either the answer or the store there is nothing to report,
        // and the event is not raised.
        if (settings_)
            services_.events.onSettingsReadComplete.raise(settings_->ShowBadge, settings_->ButtonIconID,
                                                          settings_->BubbleList);
        if (done) done();
    });
}

// Text that cannot be parsed leaves the settings already held in place.
void MG_MoreGames::applySettings(std::string_view text) {
    if (auto parsed = parseMoreGamesSettings(text)) settings_ = std::move(*parsed);
}

// Icons and links are ordered by the same SortedList so that the two lists stay in step. An empty
// SortedList keeps the order of the document.
void MG_MoreGames::orderBySettings() {
    if (!settings_ || settings_->SortedList.empty()) return;
    data_.IconsPath = orderBySortedList(data_.IconsPath, settings_->SortedList);
    data_.GameStoreLink = orderBySortedList(data_.GameStoreLink, settings_->SortedList);
}

// Picks the reader that fits the source. The own server's reader also receives the address the
// list came from.
MG_ReadResult MG_MoreGames::readDocument(std::string_view body) const {
    switch (options_.source) {
        case MG_Source::GooglePlayStore:
            return readStorePage(body, options_.Limit, options_.IconSize, options_.storeHost);
        case MG_Source::Itunes:
            return readLookupAnswer(body, options_.Limit, options_.IconSize);
        case MG_Source::OwnServer:
            return readOwnServerList(body, options_.Limit, developerUrl());
    }
    return {};
}

// Fetches and applies the game list. An empty autoLoadIcons means the default from the options; a
// given value, even false, overrides it.
void MG_MoreGames::ReadPage(std::function<void(bool)> result, std::optional<bool> autoLoadIcons) {
    const bool autoLoad = autoLoadIcons.value_or(options_.AutoLoadIcons);
    // Only one read runs at a time. A second caller is told false at once, and its request is
    // dropped rather than queued.
    if (inProcess_) {
        log("CheckGoogleStore did not process");
        if (result) result(false);
        return;
    }
    const std::string url = developerUrl();
    log("ReadPage " + url);
    inProcess_ = true;
    HttpClientRequest request;
    request.url = url;
    request.maxResponseBytes =
        options_.source == MG_Source::GooglePlayStore ? kMaxStorePageBytes : kMaxGameListBytes;
    request.timeoutSeconds = options_.timeoutSeconds;
    // The handler is mutable because readFailed() takes the captured callback by non-const
    // reference.
    services_.http.send(lifetime_, std::move(request),
                        [this, url, autoLoad, result = std::move(result)](HttpClientResult r) mutable {
                            // Cleared before any callback runs, so a caller may start the next
                            // read from inside its result.
                            inProcess_ = false;
                            if (!r.ok() || !r.response->success()) {
                                if (!r.ok()) log(r.error.text());
                                readFailed(url, result, autoLoad);
                                return;
                            }
                            MG_ReadResult read = readDocument(r.response->body);
                            // A document that names no game is taken as unreadable, not as an empty list:
                            // a changed page must not wipe the games the player saw last time.
                            if (read.ok() && read.icons.empty()) read.error = "no game in the document";
                            if (!read.ok()) {
                                log("MG_MoreGames " + read.error);
                                readFailed(url, result, autoLoad);
                                return;
                            }
                            data_.IconsPath = std::move(read.icons);
                            data_.GameStoreLink = std::move(read.links);
                            // Pictures of games that left the list go; the others stay loaded.
                            for (auto it = data_.IconsSprite.begin(); it != data_.IconsSprite.end();) {
                                // With pictures held for games a and b and a new list of b and c,
                                // a is removed, b is kept, and c is left for LoadIcons() to fetch.
                                if (findGame(data_.IconsPath, it->first) == nullptr) {
                                    // The service is told first, because erase() destroys the name
                                    // it needs.
                                    services_.pictures.remove(it->second);
                                    it = data_.IconsSprite.erase(it);
                                } else {
                                    ++it;
                                }
                            }
                            // The caller hears of success before the list is ordered and before
                            // any icon is requested; the icons have their own report,
                            // onLoadIconComplete.
                            if (result) result(true);
                            // Ordering comes before the two steps below, so icons are fetched in
                            // the final order and the store keeps that order for the next run.
                            orderBySettings();
                            if (autoLoad) LoadIcons();
                            saveCache();
                        });
}

// Common end of a failed request and an unreadable document. data_ is not touched.
void MG_MoreGames::readFailed(const std::string& url, std::function<void(bool)>& result, bool autoLoad) {
    log("Can not connect to " + url);
    if (result) result(false);
    // The cached games stay, and their icons come from the files (or a download) so the views that wait
    // for them are not left waiting.
    if (autoLoad) LoadIcons();
}

// Decodes the bytes and makes them the game's picture. Returns nothing on success and the error
// text otherwise.
std::optional<std::string> MG_MoreGames::keepPicture(const std::string& id, std::string_view bytes) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    DecodedPicture decoded = services_.decoder.decode(std::span(data, bytes.size()), options_.iconLimits);
    // Leaving before the old picture is removed means that bad bytes never cost a game the picture
    // it has.
    if (!decoded.ok()) return decoded.error;
    if (auto old = data_.IconsSprite.find(id); old != data_.IconsSprite.end())
        services_.pictures.remove(old->second);
    data_.IconsSprite[id] = services_.pictures.add("mg", std::move(*decoded.image));
    return std::nullopt;
}

// With onlyMissing false, a picture already held is decoded again from its file and replaced.
void MG_MoreGames::loadCachedIcons(bool onlyMissing) {
    for (const auto& [id, address] : data_.IconsPath) {
        if (onlyMissing && data_.IconsSprite.contains(id)) continue;
        // A missing or unreadable file gives no picture.
        if (auto bytes = iconCache_.load(id, options_.iconLimits.maxBytes)) keepPicture(id, *bytes);
    }
}

void MG_MoreGames::LoadIcons() {
    if (loadingIcons_) return;  // the load under way ends with its own report
    loadingIcons_ = true;
    // loadNextIcon() skips games that have a picture, so after this step only icons without a
    // usable file are downloaded.
    if (options_.AlwaysUseCachedIcons) loadCachedIcons(false);
    loadNextIcon(0);
}

// Each answer starts the next request, so one icon is in flight at a time. With three games of
// which the second has a picture, index 0 is requested, 1 is skipped, 2 is requested, and 3 ends
// the load. An empty list goes straight to the report.
void MG_MoreGames::loadNextIcon(std::size_t index) {
    while (index < data_.IconsPath.size() && data_.IconsSprite.contains(data_.IconsPath[index].first))
        ++index;
    if (index >= data_.IconsPath.size()) {
        // Lowered before the event, so a listener may call LoadIcons() again from its handler.
        loadingIcons_ = false;
        services_.events.onLoadIconComplete.raise(data_);
        return;
    }
    // Copied because a page read that finishes during the request replaces data_.IconsPath, and
    // references into it would dangle.
    const std::string id = data_.IconsPath[index].first;
    const std::string address = data_.IconsPath[index].second;
    HttpClientRequest request;
    request.url = address;
    request.maxResponseBytes = options_.iconLimits.maxBytes;
    request.timeoutSeconds = options_.timeoutSeconds;
    services_.http.send(lifetime_, std::move(request), [this, index, id, address](HttpClientResult r) {
        std::optional<std::string> error;
        // The last branch both stores the picture and tests the outcome: keepPicture() gives
        // nothing on success, and only then is the body saved. Bytes that do not decode therefore
        // never overwrite a good file.
        if (!r.ok())
            error = r.error.text();
        else if (!r.response->success())
            error = "status " + std::to_string(r.response->status);
        else if (!(error = keepPicture(id, r.response->body)))
            iconCache_.save(id, r.response->body);
        if (error) {
            log("Error on load game icon from:  " + address);
            log(*error);
            // The icon kept from an earlier run stays the game's picture.
            if (auto bytes = iconCache_.load(id, options_.iconLimits.maxBytes)) keepPicture(id, *bytes);
        }
        // Goes on after a failure too, so one bad icon holds back neither the rest nor the final
        // report.
        loadNextIcon(index + 1);
    });
}

}  // namespace gr
