// Avatar downloads as the social link takes them: any bytes from a server are refused with a reason or
// accepted as a picture within the limits, and the answer always comes exactly once.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "backend/facebook_manager.h"
#include "platform/clock.h"
#include "tests/app/test_client.h"

namespace {

// Takes the size the header announces; the decoder proper is SDL_image's, which the fuzz build has not.
class HeaderDecoder final : public gr::PictureDecoder {
public:
    gr::DecodedPicture decode(std::span<const std::uint8_t> bytes, const gr::PictureLimits& limits) const override {
        gr::DecodedPicture d;
        const auto header = gr::peekPictureHeader(bytes);
        if (!header || bytes.size() > limits.maxBytes) {
            d.error = "malformed";
            return d;
        }
        if (header->size.width > limits.maxWidth || header->size.height > limits.maxHeight) std::abort();
        d.image = gr::Image{header->size.width, header->size.height, {}};
        return d;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static gr::testing::TestClient client;
    static gr::VirtualClock clock(client->scheduler);
    static HeaderDecoder decoder;
    // Made per input: the scripted client keeps every request and answers with the oldest queued answer,
    // so a shared one would grow without bound and serve each input the previous input's bytes.
    gr::ScriptedHttpClient http(client->scheduler);
    gr::FacebookManager facebook(*client.context, http, decoder);
    client.logger.clear();
    const std::string url = "http://127.0.0.1/files/a.png";
    http.answer(url, 200, std::string(reinterpret_cast<const char*>(data), size));
    int answers = 0;
    facebook.LoadImage(url, [&](bool ok, const gr::Image* picture, const std::string& error) {
        ++answers;
        if (ok != (picture != nullptr) || ok != error.empty()) std::abort();
        if (ok && (picture->width < 9 || picture->width > 1024 || picture->height > 1024)) std::abort();
    });
    clock.advance(0.05);
    if (answers != 1) std::abort();
    return 0;
}
