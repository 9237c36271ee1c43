// The audio output the sound player drives: one-shot effects on the effect channel at a volume, and the
// music channel switched on and off. Clips are named by their resource name ("FX/CoinJingle"); the
// recording implementation keeps what was asked of it for tests.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace gr {

class Audio {
  public:
    virtual ~Audio() = default;
    // Plays clip once over whatever is already playing; volume in [0, 1].
    virtual void playEffect(std::string_view clip, float volume) = 0;
    virtual void setMusicEnabled(bool enabled) = 0;
    virtual bool musicEnabled() const = 0;
};

// Plays nothing: for the program until a sound device exists, and for tests that do not listen.
class SilentAudio final : public Audio {
  public:
    void playEffect(std::string_view, float) override {}
    void setMusicEnabled(bool enabled) override { music_ = enabled; }
    bool musicEnabled() const override { return music_; }

  private:
    bool music_ = false;
};

class RecordingAudio final : public Audio {
  public:
    struct Played {
        std::string clip;
        float volume = 0;
        friend bool operator==(const Played&, const Played&) = default;
    };

    void playEffect(std::string_view clip, float volume) override {
        played_.push_back({std::string(clip), volume});
    }
    void setMusicEnabled(bool enabled) override {
        music_ = enabled;
        ++musicSwitches_;
    }
    bool musicEnabled() const override { return music_; }

    const std::vector<Played>& played() const { return played_; }
    int musicSwitches() const { return musicSwitches_; }
    void clear() { played_.clear(); }

  private:
    std::vector<Played> played_;
    bool music_ = false;
    int musicSwitches_ = 0;
};

}  // namespace gr
