/*
 * Sets up the more-games module from the build settings and starts it, sending its requests
 * through a client that counts those under way. That count is what busy() reports.
 */
#include "apps/ginrummy/game/window_promo.h"

#include "app/context.h"

namespace gr {

void CountingHttpClient::send(const Lifetime& owner, HttpClientRequest request, HttpCallback done) {
    // Counted before the request is handed on, so an answer can never bring the count below zero.
    ++*underWay_;
    // The count drops when the answer arrives, whether or not its owner is still there to take it.
    struct Drop {
        std::shared_ptr<std::atomic<int>> count;
        ~Drop() {
            if (count) --*count;
        }
    };
    // One guard is shared by all copies of the callback, so the count drops once, when the last
    // copy goes, even if the callback never ran. It still counts while done runs: a follow-up
    // request sent there takes it from 1 to 2 and back, never through 0.
    auto drop = std::make_shared<Drop>();
    drop->count = underWay_;
    inner_.send(forwarded_, std::move(request),
                [drop, owner = owner.watch(), done = std::move(done)](HttpClientResult r) mutable {
                    if (owner.alive() && done) done(std::move(r));
                });
}

namespace {

// Any other name, an empty one included, means our own server.
MG_Source sourceOf(const std::string& name) {
    if (name == "google") return MG_Source::GooglePlayStore;
    if (name == "ios") return MG_Source::Itunes;
    return MG_Source::OwnServer;
}

}  // namespace

WindowPromo::WindowPromo(ClientContext& context, HttpClient& http, const PictureDecoder& decoder,
                         PromoPictures& pictures, WindowPromoSettings settings)
    : context_(context), http_(http), decoder_(decoder), pictures_(pictures), settings_(std::move(settings)) {
    const GameData& data = context_.Game.currentGameData();
    MG_Options options;
    options.source = sourceOf(data.moreGamesSource);
    switch (options.source) {
        case MG_Source::GooglePlayStore:
            options.DeveloperID = data.androidDeveloperID;
            break;
        case MG_Source::Itunes:
            options.DeveloperID = data.iosDeveloperID;
            break;
        case MG_Source::OwnServer:
            // For our own server this field carries the address of the list instead of a
            // developer's ID.
            options.DeveloperID = resolve(data.moreGamesListURL);
            break;
    }
    options.storeHost = resolve(data.storeHost);
    options.baseGoogleLink = data.baseGoogleLink;
    options.lookupUrl = resolve(data.moreGamesLookupURL);
    options.settingsUrl = resolve(data.moreGamesSettingsURL);
    options.iconFolder = settings_.dataFolder / "MoreGames";
    moreGames_ = std::make_unique<MG_MoreGames>(
        MG_Services{http_, context_.preferenceStore, decoder_, pictures_, events_,
                    [&game = context_.Game](std::string_view line) { game.Log(line); }},
        std::move(options));
    moreGames_->Start();
}

std::string WindowPromo::resolve(const std::string& address) const {
    // "/files/list" gets the server's address in front, while "//host/list" already names a host
    // and stays unchanged, as does a full address.
    if (address.starts_with("/") && !address.starts_with("//")) return settings_.serverBase + address;
    return address;
}

}  // namespace gr
