/*
 * Starts the requested SDL parts one by one and records each success in a flag, so the destructor
 * stops only what this object started. A part that fails adds its reason to the error text and the
 * others are still tried.
 */
#include "platform/sdl/sdl_libraries.h"

#include <SDL.h>
#include <SDL_ttf.h>

namespace gr {

std::string sdlError() {
    const char* text = SDL_GetError();
    return text != nullptr && *text != '\0' ? std::string(text) : std::string("unknown SDL error");
}

SdlLibraries::SdlLibraries(std::uint32_t parts) {
    auto fail = [this](const char* what) {
        if (!error_.empty()) error_ += "; ";
        error_ += what;
        error_ += ": ";
        error_ += sdlError();
    };
    if ((parts & Video) != 0) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0)
            video_ = true;
        else
            fail("video");
    }
    if ((parts & Sound) != 0) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0)
            sound_ = true;
        else
            fail("audio");
    }
    // SDL_ttf starts whatever parts says: Text is 0 and has no bit to test.
    if (TTF_Init() == 0)
        text_ = true;
    else
        fail("fonts");
}

SdlLibraries::~SdlLibraries() {
    if (text_) TTF_Quit();
    if (sound_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    if (video_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    // SDL_Quit only when nothing else holds a subsystem, so a second holder keeps working.
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

}  // namespace gr
