// The game program: one client on the player's own preference file, shown in a window with sound and ads
// and opening on the menu scene, whose offline play leads to the table against the computer and back (or
// drawn once into a PNG file after a scripted start at the table or in the menu, or run without any
// display). The store is flushed when the game goes to the background and at quit.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <SDL.h>
#include <malloc.h>

#include "app/context.h"
#include "app/sound/client_sound.h"
#include "apps/ginrummy/game/game_ads.h"
#include "apps/ginrummy/game/interface_pictures.h"
#include "apps/ginrummy/game/menu_screen.h"
#include "apps/ginrummy/game/menu_script.h"
#include "apps/ginrummy/game/online_match.h"
#include "apps/ginrummy/game/online_services.h"
#include "apps/ginrummy/game/window_social.h"
#include "apps/ginrummy/game/scene_input.h"
#include "apps/ginrummy/game/scene_switcher.h"
#include "apps/ginrummy/game/table_screen.h"
#include "apps/ginrummy/game/table_script.h"
#include "apps/ginrummy/game/window_backend.h"
#include "apps/ginrummy/game/window_promo.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/curl/curl_http_client.h"
#include "platform/http_client.h"
#include "platform/sdl/sdl_picture_decoder.h"
#include "promo/promo_pictures.h"
#include "server/net/server_app.h"
#include "platform/log.h"
#include "platform/network.h"
#include "platform/random.h"
#include "platform/scene/scene_tree.h"
#include "platform/sdl/canvas_rule.h"
#include "platform/sdl/game_window.h"
#include "platform/sdl/heap_policy.h"
#include "platform/sdl/main_loop.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_libraries.h"
#include "platform/sdl/sdl_picture_decoder.h"
#include "platform/sdl/software_renderer.h"
#include "platform/store/file_preference_store.h"
#include "promo/promo_pictures.h"
#include "server/net/server_app.h"
#include "ui/art/game_art.h"
#include "ui/menu/system_url_opener.h"
#include "ui/ui_root_scaler.h"

namespace {

constexpr int kMaxSide = 16384;
// A screenshot without a script shows the table after the deal.
constexpr std::string_view kDefaultScript = "deal";
// A screenshot of the menu without --frames or --script shows it past the splash.
constexpr std::uint64_t kMenuScreenshotFrames = 240;

void printUsage(std::FILE* out) {
    std::fputs(
        "usage: ginrummy [--table | --menu] [--preferences FILE] [--seed N] [--size WxH] [--frames N] "
        "[--headless]\n"
        "                [--no-ads] [--screenshot FILE [--script STEPS]] [--server HOST:PORT]\n"
        "                [--published-version N] [--opponent NAME] [--help]\n"
        "\n"
        "  --table             open the offline table against the computer (the default for a\n"
        "                      screenshot or a headless run); leaving it closes the window. Like the\n"
        "                      menu's play button it needs the table's minimum balance (100 coins)\n"
        "  --menu              open the menu first (the default in the window); its offline play leads\n"
        "                      to the table and the table's way out back to the menu\n"
        "  --preferences FILE  keep the settings in FILE instead of the user's data folder\n"
        "                      ($XDG_DATA_HOME/ginrummy/preferences.json, else ~/.local/share/ginrummy/...)\n"
        "  --seed N            seed the random generator with N so the run can be replayed\n"
        "  --size WxH          window or screenshot size in pixels (default 1280x720)\n"
        "  --frames N          stop after N frames (in the window, or headless on a virtual clock)\n"
        "  --headless          no window and no sound: run the frames on a virtual clock and exit\n"
        "  --no-ads            no simulated ads in the window\n"
        "  --screenshot FILE   after a scripted start without a window, draw one frame into FILE as PNG\n"
        "  --script STEPS      the scripted start of a screenshot or a headless run, steps separated\n"
        "                      by commas; at the table (default for a screenshot: deal):\n"
        "                      deal, wait:SECONDS, dialog, toast, pause, result\n"
        "                      in the menu (with --menu; without a script a menu screenshot is\n"
        "                      drawn after 240 frames):\n"
        "                      wait:SECONDS, signup:NAME, tap:NODE, window:NAME, screen:NAME, back,\n"
        "                      housead (the house-ad check the backend sign-in runs)\n"
        "  --published-version N  the game version the room service admits, until the game backend\n"
        "                      publishes it: a build below it asks for an update before online play\n"
        "  --opponent NAME     (scripted runs) online play in this process: a room service of its own\n"
        "                      with a second, windowless player named NAME looking for a table\n"
        "  --server HOST:PORT  play online on that ginrummy-server. Without it the window plays on the\n"
        "                      one at 127.0.0.1:47800, started in this window when none runs there\n"
        "                      yet, so a second window finds the first one's rooms; the menu signs in\n"
        "                      to the same server's game backend and keeps the player record there\n"
        "  --help              print this text and exit\n"
        "\n"
        "Fonts: DejaVu, from the folder in GR_FONT_DIR, else fontconfig, else the system font folder.\n",
        out);
}

std::optional<std::uint64_t> parseWhole(std::string_view text) {
    if (text.empty() || text.size() > 20) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
        if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

struct Size {
    int width = 1280;
    int height = 720;
};

std::optional<Size> parseSize(std::string_view text) {
    const std::size_t x = text.find('x');
    if (x == std::string_view::npos) return std::nullopt;
    const auto w = parseWhole(text.substr(0, x)), h = parseWhole(text.substr(x + 1));
    if (!w || !h || *w < 1 || *h < 1 || *w > kMaxSide || *h > kMaxSide) return std::nullopt;
    return Size{static_cast<int>(*w), static_cast<int>(*h)};
}

// The interface's reference height for the screen's shape decides the canvas scale, as the root scaler
// lays the interface out.
gr::CanvasRule interfaceCanvasRule() {
    return [](gr::Vec2 target) {
        if (!(target.x > 0 && target.y > 0)) return gr::fitCanvas(target);
        const int height = gr::LumoUiFramework::referenceHeightForAspect(target.x / target.y, {});
        return gr::fitReference(target, {gr::SceneTree::kCanvasSize.x, static_cast<float>(height)});
    };
}

double millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    const auto started = std::chrono::steady_clock::now();
    gr::keepHeapCompact();
    std::optional<std::filesystem::path> preferencesFile;
    std::optional<std::filesystem::path> screenshot;
    std::optional<std::uint64_t> seed;
    std::optional<std::uint64_t> frames;
    Size size;
    bool headless = false;
    bool withAds = true;
    std::string_view script = kDefaultScript;
    bool scriptGiven = false;
    std::optional<bool> menuChosen;
    std::optional<gr::ws::ServerAddress> serverAddress;
    std::optional<std::string> opponent;
    std::optional<int> publishedVersion;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            printUsage(stdout);
            return 0;
        }
        if (arg == "--preferences" && i + 1 < argc) {
            preferencesFile = argv[++i];
        } else if (arg == "--seed" && i + 1 < argc) {
            seed = parseWhole(argv[++i]);
            if (!seed) {
                std::fprintf(stderr, "ginrummy: --seed needs a whole number\n");
                return 2;
            }
        } else if (arg == "--frames" && i + 1 < argc) {
            frames = parseWhole(argv[++i]);
            if (!frames) {
                std::fprintf(stderr, "ginrummy: --frames needs a whole number\n");
                return 2;
            }
        } else if (arg == "--size" && i + 1 < argc) {
            const auto parsed = parseSize(argv[++i]);
            if (!parsed) {
                std::fprintf(stderr, "ginrummy: --size needs WIDTHxHEIGHT, each 1..%d\n", kMaxSide);
                return 2;
            }
            size = *parsed;
        } else if (arg == "--screenshot" && i + 1 < argc) {
            screenshot = argv[++i];
        } else if (arg == "--script" && i + 1 < argc) {
            script = argv[++i];
            scriptGiven = true;
        } else if (arg == "--server" && i + 1 < argc) {
            serverAddress = gr::ws::parseServerAddress(argv[++i]);
            if (!serverAddress) {
                std::fprintf(stderr, "ginrummy: --server needs HOST:PORT\n");
                return 2;
            }
        } else if (arg == "--published-version" && i + 1 < argc) {
            const auto value = parseWhole(argv[++i]);
            if (!value || *value > 1000000) {
                std::fprintf(stderr, "ginrummy: --published-version needs a whole number\n");
                return 2;
            }
            publishedVersion = static_cast<int>(*value);
        } else if (arg == "--opponent" && i + 1 < argc) {
            opponent = argv[++i];
        } else if (arg == "--headless") {
            headless = true;
        } else if (arg == "--no-ads") {
            withAds = false;
        } else if (arg == "--table") {
            menuChosen = false;
        } else if (arg == "--menu") {
            menuChosen = true;
        } else {
            std::fprintf(stderr, "ginrummy: unknown argument '%s'\n", argv[i]);
            printUsage(stderr);
            return 2;
        }
    }
    if (scriptGiven && !screenshot && !headless) {
        // The window is played by hand; a script runs only on the virtual clock.
        std::fprintf(stderr, "ginrummy: --script needs --screenshot FILE or --headless\n");
        return 2;
    }
    // The window opens on the menu; the scripted runs (a screenshot, headless) play the table.
    const bool withMenu = menuChosen.value_or(!headless && !screenshot);
    if (withMenu && screenshot && !frames && !scriptGiven) frames = kMenuScreenshotFrames;
    // The menu's steps with --menu, the table's otherwise.
    gr::TableScriptParse parsedScript;
    gr::MenuScriptParse parsedMenuScript;
    const std::string& scriptError = withMenu ? parsedMenuScript.error : parsedScript.error;
    if (withMenu)
        parsedMenuScript = gr::parseMenuScript(scriptGiven ? script : std::string_view());
    else
        parsedScript = gr::parseTableScript(script);
    if (!scriptError.empty()) {
        std::fprintf(stderr, "ginrummy: --script: %s\n", scriptError.c_str());
        return 2;
    }
    if (!preferencesFile)
        preferencesFile =
            gr::FilePreferenceStore::defaultFile(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    if (!preferencesFile) {
        std::fprintf(stderr, "ginrummy: no data folder (set HOME or XDG_DATA_HOME, or pass --preferences)\n");
        return 1;
    }

    gr::StderrLogger logger;
    gr::FilePreferenceStore store(*preferencesFile, logger);
    // The match history lives beside the preferences, in a file of its own.
    gr::FilePreferenceStore historyStore(preferencesFile->parent_path() / "match_history.json", logger);
    gr::MatchHistory matchHistory(historyStore);
    gr::AssumedNetwork network;
    gr::GameArt gameArt;
    gr::InterfacePictures art(gameArt);
    // Downloaded pictures (the house ad, the more-games icons) beside the art, in one source.
    gr::PromoPictures pictures(&art);
    gr::SceneTree tree;
    const bool windowed = !headless && !screenshot;

    // Declared before the context that borrows them and after nothing that outlives them: the window and
    // the audio device go after the client, then the SDL libraries stop.
    std::optional<gr::SdlLibraries> libraries;
    std::optional<gr::SdlAudio> deviceAudio;
    gr::SilentAudio silentAudio;
    std::optional<gr::GameWindow> window;
    std::optional<gr::Vec2> displaySize =
        gr::Vec2{static_cast<float>(size.width), static_cast<float>(size.height)};
    gr::WindowSettings settings;
    settings.width = size.width;
    settings.height = size.height;
    settings.render.canvasRule = interfaceCanvasRule();
    if (windowed) {
        libraries.emplace(gr::SdlLibraries::Video | gr::SdlLibraries::Sound);
        if (!libraries->videoStarted()) {
            std::fprintf(stderr, "ginrummy: no display (%s); try --headless or --screenshot FILE\n",
                         libraries->error().c_str());
            return 1;
        }
        deviceAudio.emplace(logger);
    }
    gr::Audio& audio = deviceAudio ? static_cast<gr::Audio&>(*deviceAudio) : silentAudio;

    // The online services outlive every client of them. A window always has them (its own server when
    // none is running); a scripted run only when given --server, so screenshots open no port. Without
    // them the game still plays offline.
    std::optional<gr::OnlineServer> online;
    if (windowed || serverAddress) {
        // The window's own server keeps the backend records beside the preferences. Only a window looks for
        // another window's server on the default port; a scripted run never signs up on a running game's.
        gr::OnlineServer::Choice choice =
            gr::OnlineServer::choose(serverAddress, windowed ? gr::ws::kDefaultPort : std::uint16_t{0},
                                     (preferencesFile->parent_path() / "backend.db").string());
        if (choice.server) {
            online = std::move(choice.server);
            logger.log(online->description());
        } else {
            logger.log("ginrummy: no online play: " + choice.error);
        }
    }

    int status = 0;
    {
        gr::ClientContext context({.preferences = store,
                                   .logger = logger,
                                   .network = network,
                                   .audio = audio,
                                   .randomSeed = seed ? *seed : gr::Random::freshSeed(),
                                   .displaySize = displaySize,
                                   .gameSkins = std::nullopt});
        // The published version comes from the backend's title data once it signs in; this is its stand-in.
        if (publishedVersion) context.Game.photonRemoteGameVersion = *publishedVersion;
        // A scripted online run of its own: the room service and the second player live in this process.
        std::optional<gr::InProcessOpponent> inProcessOpponent;
        if (opponent && !windowed) inProcessOpponent.emplace(context.scheduler, *opponent, context.random.range(1, 1 << 30));
        gr::RoomServiceFactory makeRoomService = nullptr;
        if (inProcessOpponent)
            makeRoomService = inProcessOpponent->factory();
        else if (online)
            makeRoomService = online->services().makeRoomService;
        if (!withMenu) {
            // The table opened here skips the lobby, whose play button asks for its minimum balance
            // first; without that check the stake would take the balance below zero. Checked before the
            // window opens, so a refused start shows nothing.
            if (const auto refusal = gr::offlineTableRefusal(context)) {
                std::fprintf(stderr, "ginrummy: %s\n", refusal->c_str());
                return 1;
            }
        }
        if (windowed) {
            window.emplace(tree, pictures, gr::FontLocator::fromEnvironment(), settings);
            if (!window->ok()) {
                std::fprintf(stderr, "ginrummy: %s\n", window->error().c_str());
                return 1;
            }
            context.displaySize = window->drawableSize();
        }
        context.matchHistory = &matchHistory;
        context.GameManager.Awake();
        gr::ClientSound sound(context);
        if (deviceAudio) {
            // Clips are synthesised when first played, not all at start.
            deviceAudio->setLoader(
                [&sound](std::string_view name) -> std::optional<gr::PcmSound> {
                    const gr::SoundClip* clip = sound.bank.load(name);
                    if (clip == nullptr) return std::nullopt;
                    gr::PcmSound pcm{clip->sampleRate, clip->channels, clip->samples};
                    // The device keeps its own converted copy; the bank need not hold the samples too.
                    sound.bank.forget(name);
                    return pcm;
                },
                sound.bank.musicClip());
        }
        // Ads only in the window: a screenshot or a headless run shows the table alone.
        std::optional<gr::GameAds> ads;
        if (window && withAds) {
            ads.emplace(context, tree, gr::AdsDevice{window->drawableSize(), 96});
            ads->manager.Start();
        }
        // Closes the window (headless runs end by frames; a scripted menu stops at the quit).
        bool quitRequested = false;
        const auto closeWindow = [&quitRequested, windowed] {
            quitRequested = true;
            if (!windowed) return;
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        };
        std::optional<gr::TableScreen> screen;
        std::optional<gr::MenuAdsAdapter> menuAds;
        gr::SdlClipboard clipboard;
        gr::LumoUiFramework::SystemUrlOpener urlOpener;
        // The run's backend outlives the scenes that borrow it; its HTTP worker goes after it.
        std::optional<gr::CurlHttpClient> http;
        std::optional<gr::WindowBackend> backend;
        if (withMenu && online) {
            // The game backend is served by the same server, under "/backend/".
            http.emplace(context.scheduler);
            backend.emplace(context, *http, "http://" + online->services().address.text(),
                            [&urlOpener](const std::string& url) { return urlOpener.OpenURL(url); });
        }
        // The menu's More Games list and house ad come from the server's /files/ (the sample set unless its
        // operator gave a folder). A scripted run without a server serves them from one of its own on a free
        // loopback port; the module reads its lists once at start.
        std::optional<gr::server::net::EmbeddedServer> filesServer;
        std::optional<gr::CurlHttpClient> promoHttp;
        gr::SdlPictureDecoder pictureDecoder;
        std::optional<gr::WindowPromo> promo;
        if (withMenu) {
            std::string base;
            if (online) {
                base = "http://" + online->services().address.text();
            } else {
                filesServer.emplace();
                if (auto error = filesServer->start()) {
                    logger.log("ginrummy: no server for the more-games list: " + *error);
                    filesServer.reset();
                } else {
                    base = "http://127.0.0.1:" + std::to_string(filesServer->port());
                }
            }
            promoHttp.emplace(context.scheduler);
            promo.emplace(context, *promoHttp, pictureDecoder, pictures,
                          gr::WindowPromoSettings{.serverBase = base, .dataFolder = preferencesFile->parent_path()});
        }
        std::optional<gr::SceneSwitcher> scenes;
        std::optional<gr::WindowSocial> social;
        if (withMenu) {
            if (ads) menuAds.emplace(ads->manager);
            scenes.emplace(gr::SceneSwitcherServices{.context = context,
                                                     .tree = tree,
                                                     .tableAds = ads ? &ads->table : nullptr,
                                                     .uiAds = ads ? &ads->ui : nullptr,
                                                     .menuAds = menuAds ? &*menuAds : nullptr,
                                                     .clipboard = &clipboard,
                                                     .urlOpener = &urlOpener,
                                                     .sound = &sound.SoundManager,
                                                     .backend = backend ? &*backend : nullptr,
                                                     .onQuit = closeWindow,
                                                     .makeRoomService = makeRoomService,
                                                     .promo = promo ? &*promo : nullptr});
            // Friends' presence, requests and push invitations start with the backend's sign-in.
            if (backend && online)
                social.emplace(context, backend->manager(), online->services(), *scenes, tree, *http, pictureDecoder);
            if (social) scenes->setSocial(&social->chat(), &social->push());
            // The boot page first, which loads the menu after its delay.
            scenes->open(gr::WindowScene::Boot);
        } else {
            // Leaving the table closes the window: there is no menu to return to.
            screen.emplace(gr::TableScreenServices{.context = context,
                                                   .tree = tree,
                                                   .ads = ads ? &ads->table : nullptr,
                                                   .uiAds = ads ? &ads->ui : nullptr,
                                                   .sound = &sound.SoundManager,
                                                   .onLeave = closeWindow});
            screen->start();
        }

        if (window) {
            // Going to the background flushes the store, as on a phone.
            // The interface reads the drawable size (the camera's, in its terms) when it lays itself out.
            gr::Subscription resize = window->input().onResize.subscribe(
                [&](gr::Vec2) { context.displaySize = window->drawableSize(); });
            gr::Subscription pause = window->onPause.subscribe([&](bool paused) {
                context.OnApplicationPause(paused);
                if (scenes) scenes->OnApplicationPause(paused);
                if (backend) backend->manager().OnApplicationPause(paused);
            });
            // An ad in front takes the back key; otherwise the dialogs, then the HUD (pause, quit question).
            gr::Subscription back = window->onBack().subscribe([&] {
                if (ads && ads->manager.showingFullScreenAd() && ads->manager.handleBackKey()) return;
                if (backend) backend->redirect().onBackKey();
                if (scenes)
                    scenes->onBackKey();
                else
                    screen->onBackKey();
            });
            // Typed text for the menu's fields.
            std::optional<gr::SceneInput> keys;
            if (scenes) keys.emplace(window->input(), *scenes, context.scheduler);
            const double setupMs = millisecondsSince(started);
            gr::RealClock clock;
            gr::MainLoopOptions loop;
            loop.maxFrames = frames;
            // The music loop is synthesised when it first plays; the window shows before that.
            loop.afterFirstFrame = [&sound] {
                sound.SoundManager.Start();
                // Making the art and the music loop leaves large freed blocks on the heap: give them back.
                malloc_trim(0);
            };
            const gr::MainLoopStats stats = runMainLoop(*window, context.scheduler, clock, loop);
            if (frames && stats.firstFrameSeconds)
                std::printf("frames %llu, drawn %llu (%llu whole), first frame %.1f ms after start\n",
                            static_cast<unsigned long long>(stats.frames),
                            static_cast<unsigned long long>(stats.drawn),
                            static_cast<unsigned long long>(window->wholeDraws()),
                            setupMs + *stats.firstFrameSeconds * 1000);
        } else {
            sound.SoundManager.Start();
            gr::VirtualClock clock(context.scheduler);
            if (screen && (screenshot || scriptGiven)) {
                if (const auto failed = gr::runTableScript(*screen, clock, parsedScript.steps)) {
                    std::fprintf(stderr, "ginrummy: the scripted start failed: %s\n", failed->c_str());
                    status = 1;
                }
            }
            if (scenes && scriptGiven) {
                const gr::MenuScriptRun run = gr::runMenuScript(
                    {.scenes = *scenes,
                     .tree = tree,
                     .clock = clock,
                     .quitRequested = &quitRequested,
                     .networkBusy = [&promo] { return promo && promo->busy(); }},
                    parsedMenuScript.steps);
                if (run.error) {
                    std::fprintf(stderr, "ginrummy: the scripted menu failed at %s\n", run.error->c_str());
                    status = 1;
                }
            }
            if (frames) clock.step(static_cast<int>(std::min<std::uint64_t>(*frames, 1u << 30)));
            if (screenshot && status == 0) {
                gr::RenderOptions options;
                options.canvasRule = interfaceCanvasRule();
                if (!gr::renderToPng(tree, pictures, size.width, size.height, *screenshot, options)) {
                    std::fprintf(stderr, "ginrummy: cannot write the screenshot to %s\n",
                                 screenshot->c_str());
                    status = 1;
                } else {
                    std::printf("screenshot %s (%dx%d) after %.1f ms\n", screenshot->c_str(), size.width,
                                size.height, millisecondsSince(started));
                }
            }
        }
        context.OnApplicationQuit();
        // The table and the ads go while the tree they drew on still stands.
        screen.reset();
        scenes.reset();
        promo.reset();
        menuAds.reset();
        ads.reset();
        tree.clear();
        if (deviceAudio) deviceAudio->setLoader({});  // the bank goes with this scope
        // Quitting flushes the store; a store that cannot be written is worth a failing exit status.
        if (!context.PlayerPreference.save()) status = 1;
    }
    return status;
}
