/*
 * Turns resource names into clips through two loaders that must agree on which names exist. Both
 * look in their own map first, then try effectOf, then the music name, and return nullptr for the
 * rest. SoundBank synthesises the samples, while SoundNames fills in only the name and loop flag.
 */
#include "app/sound/sound_bank.h"

#include "app/sound/sound_recipes.h"

namespace gr {

SoundBank::SoundBank(std::string musicClip) : musicClip_(std::move(musicClip)) {}

std::optional<AudioClips> SoundBank::effectOf(std::string_view resource) {
    constexpr std::string_view prefix = "FX/";
    if (resource.substr(0, prefix.size()) != prefix) return std::nullopt;
    // The prefix matched, so this substr stays in range. "FX/Hit" leaves "Hit", whose index is
    // cast to the enum, so kAudioClipsNames must list the enumerators in order from 0.
    const std::string_view member = resource.substr(prefix.size());
    for (std::size_t i = 0; i < kAudioClipsNames.size(); ++i)
        if (kAudioClipsNames[i] == member) return static_cast<AudioClips>(i);
    return std::nullopt;
}

const SoundClip* SoundBank::load(std::string_view resource) {
    if (auto hit = made_.find(resource); hit != made_.end()) return &hit->second;
    SoundClip clip;
    if (auto effect = effectOf(resource))
        clip = makeEffect(*effect, sine_);
    else if (!musicClip_.empty() && resource == musicClip_)
        clip = makeMusicLoop(musicClip_, sine_);
    else
        return nullptr;
    // Map nodes do not move, so the pointer stays valid until forget erases this entry.
    return &made_.emplace(std::string(resource), std::move(clip)).first->second;
}

SoundNames::SoundNames(std::string musicClip) : musicClip_(std::move(musicClip)) {}

const SoundClip* SoundNames::load(std::string_view resource) {
    if (auto hit = named_.find(resource); hit != named_.end()) return &hit->second;
    const bool effect = SoundBank::effectOf(resource).has_value();
    // An effect name wins over an equal music name, as in SoundBank::load.
    const bool music = !effect && !musicClip_.empty() && resource == musicClip_;
    if (!effect && !music) return nullptr;
    SoundClip clip;
    clip.name = std::string(resource);
    clip.loops = music;
    return &named_.emplace(clip.name, std::move(clip)).first->second;
}

void SoundBank::forget(std::string_view resource) {
    if (auto it = made_.find(resource); it != made_.end()) made_.erase(it);
}

}  // namespace gr
