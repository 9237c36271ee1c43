// The SDL libraries a window or a software renderer needs, started in the constructor and stopped in the
// destructor in reverse order. SDL and SDL_ttf count their starts, so several holders may live at once
// (a window and a screenshot in one process); the last one to go shuts them down.
#pragma once

#include <cstdint>
#include <string>

namespace gr {

// SDL's last error as a string, for log lines.
std::string sdlError();

class SdlLibraries {
public:
    enum Parts : std::uint32_t {
        Text = 0,         // SDL_ttf only: enough for the software renderer
        Video = 1u << 0,  // window, events, touch
        Sound = 1u << 1,  // the audio subsystem (SdlAudio opens the device itself)
    };

    explicit SdlLibraries(std::uint32_t parts);
    SdlLibraries(const SdlLibraries&) = delete;
    SdlLibraries& operator=(const SdlLibraries&) = delete;
    ~SdlLibraries();

    // Every requested part started; error() says what failed otherwise. Sound failing is not fatal for
    // the game: it then runs without sound.
    bool ok() const { return error_.empty(); }
    bool videoStarted() const { return video_; }
    bool soundStarted() const { return sound_; }
    bool textStarted() const { return text_; }
    const std::string& error() const { return error_; }

private:
    bool text_ = false;
    bool video_ = false;
    bool sound_ = false;
    std::string error_;
};

}  // namespace gr
