// The menu in a real (offscreen) game window: the window's own event pump carries typed text, Backspace and
// Enter to the guest name field, with the platform's text input on only while the field is shown.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "apps/ginrummy/game/interface_pictures.h"
#include "apps/ginrummy/game/scene_input.h"
#include "apps/ginrummy/game/scene_switcher.h"
#include "platform/clock.h"
#include "platform/sdl/font_locator.h"
#include "platform/sdl/game_window.h"
#include "platform/sdl/sdl_libraries.h"
#include "tests/app/test_client.h"
#include "ui/art/game_art.h"

namespace gr::test {
namespace {

// Puts text and key presses into SDL's event queue and lets a hidden GameWindow read them, so a
// guest sign-up runs through the same pump as real input. Two things move the test: pollEvents
// delivers what was pushed, and clock.advance lets the menu's timed changes happen, so an event
// must be polled while the page it is meant for is up. SceneInput joins the window's router to the
// scenes.
void pushText(const std::string& text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // copy writes no terminator; the last byte stays zero from the initialisation, and longer text
    // is cut.
    text.copy(e.text.text, sizeof(e.text.text) - 1);
    // SDL copies the event into its queue, so the local may go.
    SDL_PushEvent(&e);
}
void pushKey(SDL_Keycode key) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    SDL_PushEvent(&e);
}

TEST(MenuWindow, TheWindowsEventsTypeTheGuestNameAndEnterSignsUp) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    SdlLibraries libraries(SdlLibraries::Video);
    ASSERT_TRUE(libraries.videoStarted()) << libraries.error();
    gr::testing::TestClient client{gr::testing::skinsWith(GameMode::Offline)};
    SceneTree tree;
    GameArt art;
    InterfacePictures pictures{art};
    WindowSettings settings;
    settings.hidden = true;
    settings.vsync = false;
    {
        GameWindow window(tree, pictures, FontLocator::fromEnvironment(), settings);
        ASSERT_TRUE(window.ok()) << window.error();
        VirtualClock clock{client->scheduler};
        SceneSwitcher scenes(SceneSwitcherServices{.context = *client, .tree = tree, .onQuit = {}});
        SceneInput keys(window.input(), scenes, client->scheduler);
        scenes.open(WindowScene::Menu);

        // Typed during the splash: dropped, the field is not shown yet.
        pushText("early");
        // Left in the queue, "early" would be read by the next poll and land in the field before
        // "Robinx".
        window.pollEvents();
        EXPECT_FALSE(SDL_IsTextInputActive());
        clock.advance(scenes.menu()->controller().splashScreenDisplayDuration + 1.5);
        ASSERT_TRUE(window.input().textInput());
        EXPECT_TRUE(SDL_IsTextInputActive());

        pushText("Robinx");
        pushKey(SDLK_BACKSPACE);
        // One poll takes both events in the order pushed: "Robinx", then Backspace, gives "Robin".
        window.pollEvents();
        const Node& field = *scenes.menu()->controller().guestNameInputField;
        ASSERT_NE(field.text(), nullptr);
        EXPECT_EQ(field.text()->text, "Robin");
        pushKey(SDLK_RETURN);
        window.pollEvents();
        clock.advance(2.0);
        EXPECT_EQ(client->PlayerProfile.playerName(), "Robin");
        EXPECT_EQ(client->Game.uiScreen(), UIScreens::MainMenuScreen);
        EXPECT_FALSE(SDL_IsTextInputActive()) << "no field on the main menu";
    }
    // The block's end has already destroyed keys, scenes, clock and window, in that order, so
    // neither a scene nor the window still uses the nodes.
    tree.clear();
}

}  // namespace
}  // namespace gr::test
