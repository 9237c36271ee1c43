// The game window on SDL's offscreen driver: it opens, draws only frames that differ, follows its size,
// and the main loop runs the scheduler every frame and stops on a close request or a frame count.
#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>
#include <fstream>

#include "platform/clock.h"
#include "platform/scheduler.h"
#include "platform/sdl/font_locator.h"
#include "platform/sdl/game_window.h"
#include "platform/sdl/main_loop.h"
#include "platform/sdl/sdl_libraries.h"
#include "render_helpers.h"

namespace gr {
namespace {

// Runs a hidden game window over a scene with one white square and checks when it draws, how it
// maps its size and how it reacts to events. Each window test first makes sure the libraries
// started, then builds its own GameWindow over the fixture's tree and pictures. From there it
// either calls renderIfChanged() or pollEvents() itself, or hands the window to runMainLoop() with
// a scheduler and a frame limit. Events are pushed into SDL's own queue, so they take the same way
// in as real ones. The closing tests need no window: they cover how font faces map to file names
// and where those files are found.
class GameWindowTest : public ::testing::Test {
protected:
    GameWindowTest() {
        // Has to come before the libraries are made, because SDL picks its video driver when video
        // starts.
        testing::useHeadlessDrivers();
        libraries_ = std::make_unique<SdlLibraries>(SdlLibraries::Video);
        layer_ = &tree_.addLayer("Scene", 0);
        square_ = &layer_->createChild("square");
        square_->setPosition({640, 360});
        square_->setSize({100, 100});
        square_->setContent(RectangleContent{Color::white(), 8});
    }
    // Empties the tree while pictures_ and libraries_ still exist; both outlive this body.
    ~GameWindowTest() override { tree_.clear(); }

    static WindowSettings hidden(int width = 1280, int height = 720) {
        WindowSettings settings;
        settings.width = width;
        settings.height = height;
        settings.hidden = true;
        // Without vsync a drawn frame does not wait for a display's refresh.
        settings.vsync = false;
        return settings;
    }

    // Held by pointer so that it can be made in the constructor's body, after the drivers are
    // chosen; a plain member would be built before that. Being declared first, it is also
    // destroyed last.
    std::unique_ptr<SdlLibraries> libraries_;
    SceneTree tree_;
    Node* layer_ = nullptr;
    Node* square_ = nullptr;
    testing::TestPictures pictures_;
};

TEST_F(GameWindowTest, DrawsOnlyWhenTheFrameChanges) {
    ASSERT_TRUE(libraries_->ok()) << libraries_->error();
    GameWindow window(tree_, pictures_, FontLocator::fromEnvironment(), hidden());
    ASSERT_TRUE(window.ok()) << window.error();
    EXPECT_TRUE(window.renderIfChanged()) << "the first frame";
    EXPECT_FALSE(window.renderIfChanged());
    EXPECT_FALSE(window.renderIfChanged());
    // Any visible change to the tree should do; the rotation makes exactly one more frame differ.
    square_->setRotation(5);
    EXPECT_TRUE(window.renderIfChanged());
    EXPECT_FALSE(window.renderIfChanged());
    // The first frame and the rotated one; the three calls that returned false do not count.
    EXPECT_EQ(window.framesDrawn(), 2u);
}

TEST_F(GameWindowTest, PictureArrivingLaterIsDrawnWithoutATreeChange) {
    ASSERT_TRUE(libraries_->ok()) << libraries_->error();
    Node& avatar = layer_->createChild("avatar");
    avatar.setSize({96, 96});
    // Nothing is registered under this name yet, so the first frame is drawn with the picture
    // missing.
    avatar.setContent(PictureContent{"avatar/loaded", "", Color::white()});
    GameWindow window(tree_, pictures_, FontLocator::fromEnvironment(), hidden());
    ASSERT_TRUE(window.ok()) << window.error();
    EXPECT_TRUE(window.renderIfChanged());
    pictures_.addSolid("avatar/loaded", 8, 8, {255, 0, 0, 255});
    // Starts at 1 because the loop's condition makes a call before the first increment: a draw on
    // the third call leaves calls at 3. The limit of 100 ends the loop if the picture is never
    // picked up.
    int calls = 1;
    while (!window.renderIfChanged() && calls < 100) ++calls;
    EXPECT_EQ(calls, GameWindow::kMissingPictureRetry);
    // Covers two whole retry periods, so a retry that went on after the picture was found would
    // show up as a draw.
    for (int i = 0; i < 2 * GameWindow::kMissingPictureRetry; ++i)
        EXPECT_FALSE(window.renderIfChanged()) << "found: no more retries";
}

TEST_F(GameWindowTest, CanvasFitsTheDrawableArea) {
    ASSERT_TRUE(libraries_->ok()) << libraries_->error();
    GameWindow window(tree_, pictures_, FontLocator::fromEnvironment(), hidden(1024, 768));
    ASSERT_TRUE(window.ok()) << window.error();
    EXPECT_EQ(window.windowSize(), (Vec2{1024, 768}));
    const Vec2 drawable = window.drawableSize();
    // Only a lower bound, since a high-density display can give a window more pixels than its size
    // in window units.
    EXPECT_GE(drawable.x, 1024);
    // The smaller ratio wins: 1024 / 1280 is 0.8 and 768 / 720 is about 1.07, so the 1280 by 720
    // canvas is limited by the width.
    EXPECT_FLOAT_EQ(window.input().fit().scale, 0.8f) << "input maps in window units";
}

TEST_F(GameWindowTest, CloseRequestEndsTheLoop) {
    ASSERT_TRUE(libraries_->ok()) << libraries_->error();
    GameWindow window(tree_, pictures_, FontLocator::fromEnvironment(), hidden());
    ASSERT_TRUE(window.ok()) << window.error();
    Scheduler scheduler;
    RealClock clock;
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    // Pushed once the window exists, and SDL copies the event, so the local variable need not
    // outlive the call.
    SDL_PushEvent(&quit);
    MainLoopOptions options;
    // Ends the test even if the close request goes unnoticed; the counts below would then be 100
    // instead of 0.
    options.maxFrames = 100;
    const MainLoopStats stats = runMainLoop(window, scheduler, clock, options);
    // Zero frames means the queue is read before the first update, so a waiting close request
    // stops the loop before the scheduler runs.
    EXPECT_EQ(stats.frames, 0u);
    EXPECT_EQ(scheduler.frameCount(), 0u);
}

TEST_F(GameWindowTest, LoopUpdatesEveryFrameAndDrawsOnlyChanges) {
    ASSERT_TRUE(libraries_->ok()) << libraries_->error();
    GameWindow window(tree_, pictures_, FontLocator::fromEnvironment(), hidden());
    ASSERT_TRUE(window.ok()) << window.error();
    Scheduler scheduler;
    RealClock clock;
    // Moves the square in frames 3 and 4 only.
    Subscription update = scheduler.onUpdate(square_->lifetime(), 0, [&](double) {
        if (scheduler.frameCount() == 3 || scheduler.frameCount() == 4)
            square_->setPosition(square_->position() + Vec2{5, 0});
    });
    int afterFirst = 0;
    // Starts at a value the check cannot accept, so a callback that never ran is not mistaken for
    // one that saw a single frame.
    std::uint64_t drawnBeforeIt = 99;
    MainLoopOptions options;
    options.maxFrames = 6;
    options.frameTime = 0.001;
    options.afterFirstFrame = [&] {
        ++afterFirst;
        drawnBeforeIt = window.framesDrawn();
    };
    const MainLoopStats stats = runMainLoop(window, scheduler, clock, options);
    EXPECT_EQ(afterFirst, 1);
    EXPECT_EQ(drawnBeforeIt, 1u) << "runs once the first frame is shown";
    EXPECT_EQ(stats.frames, 6u);
    EXPECT_EQ(scheduler.frameCount(), 6u);
    // Of the six updates, frames 1, 3 and 4 are drawn; 2, 5 and 6 match the frame before them.
    EXPECT_EQ(stats.drawn, 3u) << "the first frame and the two that moved";
    ASSERT_TRUE(stats.firstFrameSeconds);
}

TEST_F(GameWindowTest, BackKeyReachesSubscribers) {
    ASSERT_TRUE(libraries_->ok()) << libraries_->error();
    GameWindow window(tree_, pictures_, FontLocator::fromEnvironment(), hidden());
    ASSERT_TRUE(window.ok()) << window.error();
    int backs = 0;
    Subscription subscription = window.onBack().subscribe([&] { ++backs; });
    SDL_Event key{};
    key.type = SDL_KEYUP;
    // The back action is tied to the release of Escape; no key-down event is sent.
    key.key.keysym.sym = SDLK_ESCAPE;
    SDL_PushEvent(&key);
    EXPECT_TRUE(window.pollEvents());
    // The subscribers have run by the time pollEvents() returns, so the count can be read at once.
    EXPECT_EQ(backs, 1);
}

TEST(FontLocatorTest, FileNamesOfTheFaces) {
    // The flags after the family are bold and then slanted; an empty face means plain Sans.
    EXPECT_EQ(fontFileName({}), "DejaVuSans.ttf");
    EXPECT_EQ(fontFileName({FontFamily::Sans, true, false}), "DejaVuSans-Bold.ttf");
    EXPECT_EQ(fontFileName({FontFamily::Sans, false, true}), "DejaVuSans-Oblique.ttf");
    EXPECT_EQ(fontFileName({FontFamily::Sans, true, true}), "DejaVuSans-BoldOblique.ttf");
    EXPECT_EQ(fontFileName({FontFamily::Mono, true, false}), "DejaVuSansMono-Bold.ttf");
    // The slanted Serif file is called Italic, while the Sans ones are called Oblique, so the
    // suffix depends on the family.
    EXPECT_EQ(fontFileName({FontFamily::Serif, false, true}), "DejaVuSerif-Italic.ttf");
}

TEST(FontLocatorTest, FaceFromTheStylesFontName) {
    EXPECT_EQ(faceFromName(""), FontFace{});
    EXPECT_EQ(faceFromName("DejaVuSans-Bold"), (FontFace{FontFamily::Sans, true, false}));
    EXPECT_EQ(faceFromName("DejaVu Sans Mono"), (FontFace{FontFamily::Mono, false, false}));
    // Matching ignores case and spaces, and "italic" sets the same flag as "Oblique" does below.
    EXPECT_EQ(faceFromName("dejavu serif italic"), (FontFace{FontFamily::Serif, false, true}));
    EXPECT_EQ(faceFromName("DejaVuSans-BoldOblique"), (FontFace{FontFamily::Sans, true, true}));
    // An unknown name gives the default face, the same answer as an empty name.
    EXPECT_EQ(faceFromName("SomethingElse"), FontFace{});
}

TEST(FontLocatorTest, FontFolderSettingComesFirst) {
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "gr-font-dir";
    std::filesystem::create_directories(dir);
    { std::ofstream(dir / "DejaVuSans-Bold.ttf") << "not really a font"; }
    FontLocator locator(dir.string(), false);
    // The file holds plain text, so the locator goes by the file's name and does not check that it
    // can be loaded.
    EXPECT_EQ(locator.find({FontFamily::Sans, true, false}), dir / "DejaVuSans-Bold.ttf");
    // Faces the folder lacks come from the next source, or from nowhere.
    const auto regular = locator.find(FontFace{});
    if (regular) {
        EXPECT_NE(regular->parent_path(), dir);
    }
    std::filesystem::remove_all(dir);
}

TEST(FontLocatorTest, FontconfigAnswersWithADejaVuFile) {
    const auto file = fcMatchFile("DejaVu Sans:style=Book");
    // A machine without fontconfig skips the test instead of failing it.
    if (!file) GTEST_SKIP() << "no fontconfig here";
    EXPECT_TRUE(std::filesystem::exists(*file));
    // value_or turns a missing answer into an empty path, so both no match and an ordinary font
    // path pass; only a path that contains the echoed word fails.
    EXPECT_FALSE(fcMatchFile("DejaVu Sans\n; echo injected").value_or("").string().find("injected") !=
                 std::string::npos)
        << "the pattern is one argument, never shell text";
}

}  // namespace
}  // namespace gr
