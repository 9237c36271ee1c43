// Avatar pictures from web addresses: refused addresses, failed and slow downloads, answers that are not
// pictures or too large, the narrow placeholder and a real PNG, over scripted HTTP and the SDL decoder.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include "backend/facebook_manager.h"
#include "platform/clock.h"
#include "platform/sdl/sdl_picture_decoder.h"
#include "tests/app/recording_dialogs.h"
#include "tests/app/test_client.h"

namespace gr::testing {
namespace {

// Real PNG bytes are made in memory, queued as scripted HTTP answers and loaded through
// FacebookManager with the SDL decoder. The fixture's load() starts one download, advances virtual
// time and returns what the callback reported, so each test reads as one call and its result. The
// manager, the HTTP client and the clock share the test client's scheduler, and nothing is
// delivered until the clock moves. An answer has to be queued before load() is called for its
// address.
std::string pngOf(int w, int h) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 0, 0, 255, 255));
    // The memory stream cannot grow, so the buffer is sized for the raw pixels plus 1024 bytes for
    // the PNG framing: 9 by 9 gives 324 + 1024 = 1348 bytes.
    std::string bytes(static_cast<std::size_t>(w * h * 4 + 1024), '\0');
    SDL_RWops* rw = SDL_RWFromMem(bytes.data(), static_cast<int>(bytes.size()));
    // The final 0 keeps the stream open after saving, because its position is then read as the
    // number of bytes written and the buffer is cut to that length.
    IMG_SavePNG_RW(s, rw, 0);
    bytes.resize(static_cast<std::size_t>(SDL_RWtell(rw)));
    SDL_RWclose(rw);
    SDL_FreeSurface(s);
    return bytes;
}

struct Loaded {
    bool called = false;
    bool ok = false;
    int width = 0;
    std::string error;
};

class PictureLoadTest : public ::testing::Test {
protected:
    Loaded load(const std::string& url) {
        Loaded out;
        facebook.LoadImage(url, [&out](bool ok, const Image* picture, const std::string& error) {
            out.called = true;
            out.ok = ok;
            // A failed load passes no picture, so the width stays 0.
            out.width = picture != nullptr ? picture->width : 0;
            out.error = error;
        });
        // The callback writes into the local result, so it has to run within this advance; if it
        // does not, called stays false.
        clock.advance(0.1);
        return out;
    }
    TestClient client;
    VirtualClock clock{client->scheduler};
    ScriptedHttpClient http{client->scheduler};
    SdlPictureDecoder decoder;
    FacebookManager facebook{*client.context, http, decoder};
};

TEST_F(PictureLoadTest, OnlyHttpAndHttpsAddressesAreFetched) {
    // No answer is queued for these addresses: the refusal comes from the address itself, and the
    // log line repeats it unchanged.
    for (std::string url : {"", "3", "ftp://host/a.png", "file:///etc/passwd", "javascript:alert(1)"}) {
        const Loaded l = load(url);
        EXPECT_TRUE(l.called) << url;
        EXPECT_FALSE(l.ok) << url;
        EXPECT_EQ(l.error, "Invalid Avatar url") << url;
        EXPECT_TRUE(client.logger.has("Invalid Avatar URI " + url)) << url;
    }
}

TEST_F(PictureLoadTest, APngWiderThanEightPixelsIsShown) {
    // Nine pixels is the narrowest width accepted; the 8 by 8 picture in the table of refusals
    // below is on the other side of the limit.
    http.answer("http://127.0.0.1:1/files/a.png", 200, pngOf(9, 9));
    const Loaded l = load("http://127.0.0.1:1/files/a.png");
    EXPECT_TRUE(l.ok) << l.error;
    EXPECT_EQ(l.width, 9);
    EXPECT_TRUE(client.logger.has("LoadImage 9 URL http://127.0.0.1:1/files/a.png"));
}

TEST_F(PictureLoadTest, RefusedAnswersGiveTheirReasonAndALogLine) {
    // An empty error means that the wording is left open and only some reason is required. The
    // oversized body is 2 << 20 = 2097152 bytes, and the picture 1100 pixels wide is small in
    // bytes but too wide.
    struct Case {
        const char* name;
        HttpClientResult answer;
        std::string error;
    } cases[] = {
        {"no connection", HttpClientResult::failure(HttpErrorKind::Connect, "refused"), "Connect: refused"},
        {"slow", HttpClientResult::failure(HttpErrorKind::Timeout, "10 s"), "Timeout: 10 s"},
        {"not found", HttpClientResult::answer({404, {}, "nope"}), "HTTP 404"},
        {"not a picture", HttpClientResult::answer({200, {}, "<html>hello</html>"}), "not a picture"},
        {"too many pixels", HttpClientResult::answer({200, {}, pngOf(1100, 2)}), "picture too large"},
        {"too many bytes", HttpClientResult::answer({200, {}, std::string(std::size_t{2} << 20, 'x')}), ""},
        {"narrow placeholder", HttpClientResult::answer({200, {}, pngOf(8, 8)}), "Facebook image download failed"},
    };
    int i = 0;
    for (auto& c : cases) {
        // Each case has its own address, and the log is cleared before loading, so the line found
        // below belongs to this case.
        const std::string url = "https://127.0.0.1/files/" + std::to_string(i++) + ".png";
        http.answer(url, c.answer);
        client.logger.clear();
        const Loaded l = load(url);
        EXPECT_TRUE(l.called) << c.name;
        EXPECT_FALSE(l.ok) << c.name;
        if (!c.error.empty()) {
            EXPECT_EQ(l.error, c.error) << c.name;
        }
        EXPECT_FALSE(l.error.empty()) << c.name;
        EXPECT_TRUE(client.logger.contains(url)) << c.name;
    }
}

TEST_F(PictureLoadTest, NoAnswerReachesAManagerThatIsGone) {
    http.answer("http://127.0.0.1/a.png", 200, pngOf(9, 9));
    bool called = false;
    {
        // The manager is destroyed while its request is still pending. The clock moves only
        // afterwards, when the queued picture must no longer reach the callback.
        FacebookManager shortLived{*client.context, http, decoder};
        shortLived.LoadImage("http://127.0.0.1/a.png", [&](bool, const Image*, const std::string&) { called = true; });
    }
    clock.advance(0.1);
    EXPECT_FALSE(called);
}

TEST_F(PictureLoadTest, SelectionKeepsOneEntryAndSharingChecksTheNetwork) {
    facebook.OnPlayerSelected(true, "f1");
    // Selecting the same friend twice keeps one entry, so a single deselection empties the list.
    facebook.OnPlayerSelected(true, "f1");
    EXPECT_EQ(facebook.friendsToInvite, std::vector<std::string>{"f1"});
    facebook.OnPlayerSelected(false, "f1");
    EXPECT_TRUE(facebook.friendsToInvite.empty());

    RecordingDialogs dialogs;
    bool calledBack = false;
    facebook.Share(&dialogs, [&](bool) { calledBack = true; });
    // With the network up no dialog appears; once it is down the second call shows one. The
    // callback runs in neither case.
    EXPECT_TRUE(dialogs.shown.empty());
    client.network.setReachable(false);
    facebook.Share(&dialogs, [&](bool) { calledBack = true; });
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_FALSE(calledBack);
    EXPECT_FALSE(facebook.isLoggedIn());
}

}  // namespace
}  // namespace gr::testing
