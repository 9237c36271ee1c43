// The promotion in the game window: the more-games module for the whole run, reading its lists and icons
// from the addresses of the build settings (paths on our own server get the server's address), the
// pictures it downloads beside the game's art, and what each menu needs to build its More Games and
// house-ad windows.
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/http_client.h"
#include "platform/picture.h"
#include "promo/mg_more_games.h"
#include "promo/promo_pictures.h"

namespace gr {

class ClientContext;

// Counts the requests under way, so a scripted run can wait for the network.
class CountingHttpClient final : public HttpClient {
public:
    explicit CountingHttpClient(HttpClient& inner) : inner_(inner) {}
    void send(const Lifetime& owner, HttpClientRequest request, HttpCallback done) override;
    int underWay() const { return underWay_->load(); }

private:
    HttpClient& inner_;
    // Shared with the answers in flight; an answer dropped at shutdown lets go of it on the HTTP worker.
    std::shared_ptr<std::atomic<int>> underWay_ = std::make_shared<std::atomic<int>>(0);
    // Owns the forwarded requests, so the count sees every answer; the caller's owner is checked on delivery.
    Lifetime forwarded_;
};

struct WindowPromoSettings {
    // Our server's address ("http://127.0.0.1:PORT"); empty: paths of the build settings cannot be reached.
    std::string serverBase;
    // The application's data folder; the icons go into its "MoreGames" folder.
    std::filesystem::path dataFolder;
};

class WindowPromo {
public:
    // http, decoder and pictures must outlive this.
    WindowPromo(ClientContext& context, HttpClient& http, const PictureDecoder& decoder,
                PromoPictures& pictures, WindowPromoSettings settings);

    // An address of the build settings or the configuration made fetchable: a path gets our server's address.
    std::string resolve(const std::string& address) const;

    HttpClient& http() { return http_; }
    const PictureDecoder& decoder() const { return decoder_; }
    PromoPictures& pictures() { return pictures_; }
    MG_Events& events() { return events_; }
    MG_MoreGames& moreGames() { return *moreGames_; }
    // Whether a download is under way.
    bool busy() const { return http_.underWay() > 0; }

private:
    ClientContext& context_;
    CountingHttpClient http_;
    const PictureDecoder& decoder_;
    PromoPictures& pictures_;
    WindowPromoSettings settings_;
    MG_Events events_;
    std::unique_ptr<MG_MoreGames> moreGames_;
};

}  // namespace gr
