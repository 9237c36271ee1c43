// The audio output the sound player drives: effects on the effect channel at a volume (layered one-shots,
// or the channel's own clip that the next one replaces), and the music channel with its clip, switched on
// and off and paused. Clips are named by their resource name ("FX/CoinJingle"); the output gets their
// samples from a SoundSource. The recording implementation keeps what was asked of it for tests.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sound_source.h"

namespace gr {

class Audio {
public:
    virtual ~Audio() = default;

    // Plays clip once over whatever is already playing; volume in [0, 1].
    virtual void playEffect(std::string_view clip, float volume) = 0;
    // Plays clip once as the effect channel's own clip: the clip the previous call started stops, effects
    // from playEffect play on. An output that cannot stop a sound layers it like playEffect.
    virtual void replaceEffect(std::string_view clip, float volume) { playEffect(clip, volume); }
    // Stops every effect that is playing, however it was started.
    virtual void stopEffects() {}

    // The clip the music channel loops. A different clip takes the place of the one playing and starts
    // from its top when music is on; the same clip changes nothing.
    virtual void setMusicClip(std::string_view) {}
    // Music on starts the loop from its top unless it already runs; off stops it (so on again starts it
    // over). Pausing is apart from this: see pauseMusic.
    virtual void setMusicEnabled(bool enabled) = 0;
    virtual bool musicEnabled() const = 0;
    // Holds the music where it is; resumeMusic continues from that point. A paused loop stays paused when
    // music is switched on, and pausing is kept across a switch off.
    virtual void pauseMusic() {}
    virtual void resumeMusic() {}
    virtual bool musicPaused() const { return false; }
    // The music channel's volume in [0, 1] (the loop is quieter than the effects).
    virtual void setMusicVolume(float) {}

    // Where the output gets the samples of the names it is asked to play (nullptr: none). The source is
    // borrowed: detach it before it goes. An output that plays nothing keeps none.
    virtual void setSoundSource(SoundSource*) {}
    virtual SoundSource* soundSource() const { return nullptr; }
};

// Plays nothing: for the program until a sound device exists, and for tests that do not listen.
class SilentAudio final : public Audio {
public:
    void playEffect(std::string_view, float) override {}
    void setMusicEnabled(bool enabled) override { music_ = enabled; }
    bool musicEnabled() const override { return music_; }
    void pauseMusic() override { paused_ = true; }
    void resumeMusic() override { paused_ = false; }
    bool musicPaused() const override { return paused_; }

private:
    bool music_ = false;
    bool paused_ = false;
};

// Keeps every request, and what would be sounding if sounds never ended by themselves.
class RecordingAudio final : public Audio {
public:
    struct Played {
        std::string clip;
        float volume = 0;
        bool replaces = false;  // asked through replaceEffect
        friend bool operator==(const Played&, const Played&) = default;
    };

    void playEffect(std::string_view clip, float volume) override {
        played_.push_back({std::string(clip), volume});
        sounding_.emplace_back(clip);
    }
    void replaceEffect(std::string_view clip, float volume) override {
        played_.push_back({std::string(clip), volume, true});
        if (own_) sounding_.erase(sounding_.begin() + static_cast<std::ptrdiff_t>(*own_));
        own_ = sounding_.size();
        sounding_.emplace_back(clip);
    }
    void stopEffects() override {
        sounding_.clear();
        own_.reset();
        ++effectStops_;
    }

    void setMusicClip(std::string_view clip) override {
        if (clip == musicClip_) return;
        musicClip_ = std::string(clip);
        if (music_) ++musicStarts_;
    }
    void setMusicEnabled(bool enabled) override {
        if (enabled && !music_) ++musicStarts_;
        music_ = enabled;
        ++musicSwitches_;
    }
    bool musicEnabled() const override { return music_; }
    void pauseMusic() override { paused_ = true; }
    void resumeMusic() override { paused_ = false; }
    bool musicPaused() const override { return paused_; }
    void setMusicVolume(float volume) override { musicVolume_ = volume; }
    void setSoundSource(SoundSource* source) override { source_ = source; }

    // Every effect asked for, in order.
    const std::vector<Played>& played() const { return played_; }
    // The effects started since the last stop, less the ones a replacing effect took the place of.
    const std::vector<std::string>& sounding() const { return sounding_; }
    int effectStops() const { return effectStops_; }
    const std::string& musicClip() const { return musicClip_; }
    // Music on, not paused: the loop is heard.
    bool musicAudible() const { return music_ && !paused_; }
    // Times the loop started from its top (pause and resume do not count).
    int musicStarts() const { return musicStarts_; }
    int musicSwitches() const { return musicSwitches_; }
    float musicVolume() const { return musicVolume_; }
    SoundSource* soundSource() const override { return source_; }
    // Forgets the effects asked for so far (what sounds is kept).
    void clear() { played_.clear(); }

private:
    std::vector<Played> played_;
    std::vector<std::string> sounding_;
    std::optional<std::size_t> own_;  // index in sounding_ of the replaceable effect
    int effectStops_ = 0;
    std::string musicClip_;
    bool music_ = false;
    bool paused_ = false;
    int musicStarts_ = 0;
    int musicSwitches_ = 0;
    float musicVolume_ = 1;
    SoundSource* source_ = nullptr;
};

}  // namespace gr
