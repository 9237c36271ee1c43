// The synthesised sounds: every effect exists, is audible without clipping and starts and ends on silence;
// the music loop is long enough, never silent, and its end runs into its start without a click.
#include "app/sound/sound_bank.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/sound/sound_recipes.h"
#include "app/sound/synth.h"

namespace gr {
namespace {

constexpr const char* kMusic = "Music/TableLoop";

// Loudness in the units of 16-bit samples: the largest distance from zero, and the root of the
// mean square, which tells a steady sound from a single spike.
struct Level {
    int peak = 0;
    double rms = 0;
};

// Measures the samples in [from, to), with to cut back to the end of the clip, so the default
// arguments cover all of it. The samples {3, -4} give a peak of 4 and an rms of sqrt(25 / 2),
// about 3.54. An empty range gives 0 for both and never divides by zero.
Level levelOf(const std::vector<std::int16_t>& samples, std::size_t from = 0, std::size_t to = SIZE_MAX) {
    Level level;
    to = std::min(to, samples.size());
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) {
        level.peak = std::max(level.peak, std::abs(static_cast<int>(samples[i])));
        sum += static_cast<double>(samples[i]) * samples[i];
    }
    level.rms = to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0;
    return level;
}

TEST(SoundBank, EveryEffectIsAudibleShortAndUnclipped) {
    SoundBank bank(kMusic);
    for (std::size_t i = 0; i < kAudioClipsNames.size(); ++i) {
        const AudioClips member = static_cast<AudioClips>(i);
        const SoundClip* clip = bank.load(audioClipResource(member));
        // Stops the test when an effect is missing, because the lines after it dereference the
        // clip.
        ASSERT_NE(clip, nullptr) << kAudioClipsNames[i];
        SCOPED_TRACE(clip->name);
        EXPECT_EQ(clip->name, "FX/" + std::string(kAudioClipsNames[i]));
        EXPECT_EQ(clip->sampleRate, kSoundSampleRate);
        EXPECT_EQ(clip->channels, 1);
        EXPECT_FALSE(clip->loops);
        EXPECT_GE(clip->seconds(), 0.03);
        EXPECT_LE(clip->seconds(), 2.5);
        const Level level = levelOf(clip->samples);
        // The bounds come out as 9830 and 31128. The multiplication has to come first: 3 / 10 on
        // its own is 0 in integer arithmetic.
        EXPECT_GT(level.peak, 32767 * 3 / 10);    // clearly audible
        EXPECT_LT(level.peak, 32767 * 95 / 100);  // headroom: never at full scale
        EXPECT_GT(level.rms, 1000);
        // Starts and ends on silence, so playing it never clicks.
        EXPECT_LT(std::abs(clip->samples.front()), 64);
        // 64 is about 0.2 percent of full scale, small enough that the jump from or to silence is
        // not heard as a click.
        EXPECT_LT(std::abs(clip->samples.back()), 64);
    }
}

TEST(SoundBank, EffectsAreDistinctSoundsEvenSlideAndslide) {
    SoundBank bank(kMusic);
    std::vector<const SoundClip*> clips;
    for (std::size_t i = 0; i < kAudioClipsNames.size(); ++i)
        clips.push_back(bank.load(audioClipResource(static_cast<AudioClips>(i))));
    // Compares each pair once, by the samples and not by the pointers, so two names that share one
    // recipe would be found.
    for (std::size_t i = 0; i < clips.size(); ++i)
        for (std::size_t j = i + 1; j < clips.size(); ++j)
            EXPECT_NE(clips[i]->samples, clips[j]->samples) << clips[i]->name << " " << clips[j]->name;
    // These two names differ only in case, so a lookup that ignored case would return the same
    // clip for both.
    EXPECT_NE(bank.load("FX/Slide"), bank.load("FX/slide"));
}

// Near misses on each part of a name: the prefix, the case, a trailing space or slash, and the
// music under the effects' prefix. effectOf follows the same rule, so "FX/coinSlide" is found and
// "FX/CoinSlide" is not.
TEST(SoundBank, NamesMustMatchExactly) {
    SoundBank bank(kMusic);
    for (const char* name : {"", "FX/", "FX/Nope", "fx/Slide", "FX/SLIDE", "Slide", "FX/Slide ", "FX/slide/",
                             "Music/Other", "FX/Music/TableLoop"})
        EXPECT_EQ(bank.load(name), nullptr) << name;
    EXPECT_EQ(SoundBank::effectOf("FX/coinSlide"), AudioClips::coinSlide);
    EXPECT_EQ(SoundBank::effectOf("FX/CoinSlide"), std::nullopt);
    EXPECT_EQ(SoundBank("").load(""), nullptr);  // no music configured: nothing answers to ""
}

// The same pointer on the second load shows that the clip is kept and not made again. Equal
// samples from a separate bank show that the synthesis does not depend on anything that varies
// between banks, such as a random seed.
TEST(SoundBank, ClipsAreMadeOnceAndTheSameEveryRun) {
    SoundBank one(kMusic), other(kMusic);
    const SoundClip* knock = one.load("FX/Knock");
    EXPECT_EQ(one.load("FX/Knock"), knock);
    EXPECT_EQ(other.load("FX/Knock")->samples, knock->samples);
}

TEST(SoundBank, MusicLoopRunsIntoItsStartWithoutAClick) {
    SoundBank bank(kMusic);
    const SoundClip* music = bank.load(kMusic);
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(music->name, kMusic);
    EXPECT_TRUE(music->loops);
    EXPECT_GE(music->seconds(), 20.0);
    EXPECT_LE(music->seconds(), 40.0);
    // The length must be exact to the sample, since an extra or missing one would shift the point
    // where the end meets the start.
    EXPECT_EQ(music->samples.size(), static_cast<std::size_t>(kMusicLoopSeconds * kSoundSampleRate));
    const auto& s = music->samples;
    int largestStep = 0;
    for (std::size_t i = 1; i < s.size(); ++i) largestStep = std::max(largestStep, std::abs(s[i] - s[i - 1]));
    const int seam = std::abs(s.front() - s.back());
    // The jump from the last sample to the first may be no larger than the largest step inside the
    // loop, and also has to stay below 655, in case the music itself has a big step.
    EXPECT_LE(seam, largestStep);
    EXPECT_LT(seam, 32767 / 50);
    // The seam also continues the slope: the step across it is like the steps beside it.
    const int before = s[s.size() - 1] - s[s.size() - 2], across = s[0] - s[s.size() - 1],
              after = s[1] - s[0];
    // The step across the seam should be near the mean of its neighbours. With steps of 10, 12 and
    // 14 the difference is 12 - (10 + 14) / 2 = 0; a kink in the wave would give a large value
    // even where the jump itself is small.
    EXPECT_LT(std::abs(across - (before + after) / 2), 32767 / 100);
    // Never silent: every second of the loop carries sound, and nothing clips.
    for (std::size_t second = 0; second + 1 <= static_cast<std::size_t>(music->seconds()); ++second) {
        // Measures one whole second at a time, so a quiet gap cannot hide in the average of the
        // loop. A last part shorter than a second would not be measured.
        const Level level = levelOf(s, second * kSoundSampleRate, (second + 1) * kSoundSampleRate);
        EXPECT_GT(level.rms, 800) << "second " << second;
    }
    EXPECT_LT(levelOf(s).peak, 32767 * 95 / 100);
}

TEST(Synth, EnvelopeRisesHoldsAndFallsToZero) {
    // The level rises to 1 over the first 0.1 s, falls to 0.5 over the next 0.1 s, stays there
    // until the hold of 1 s ends, and reaches 0 after another 0.2 s. So 0.05 is halfway up and 1.2
    // is the first silent moment; times before 0 are silent too.
    const synth::Envelope env{0.1f, 0.1f, 0.5f, 0.2f};
    EXPECT_FLOAT_EQ(env.value(-0.01f, 1), 0);
    EXPECT_NEAR(env.value(0.05f, 1), 0.5f, 1e-5f);
    EXPECT_NEAR(env.value(0.1f, 1), 1.0f, 1e-5f);
    EXPECT_NEAR(env.value(0.5f, 1), 0.5f, 1e-5f);
    EXPECT_NEAR(env.value(1.0f, 1), 0.5f, 1e-5f);
    EXPECT_LT(env.value(1.1f, 1), 0.5f);
    EXPECT_FLOAT_EQ(env.value(1.2f, 1), 0);
}

TEST(Synth, WrappingBufferCarriesATailRoundToTheStart) {
    // One second at a rate of 100 gives 100 samples, so index 100 wraps to 0. Without wrapping,
    // the buffer grows to take the index instead: writing at 150 makes it 151 long.
    synth::Buffer loop(1.0, 100, true);
    loop.add(99, 1.0f);
    loop.add(100, 2.0f);  // one past the end lands on the first sample
    EXPECT_FLOAT_EQ(loop[99], 1.0f);
    EXPECT_FLOAT_EQ(loop[0], 2.0f);
    EXPECT_EQ(loop.size(), 100u);
    synth::Buffer growing(1.0, 100, false);
    growing.add(150, 1.0f);
    EXPECT_EQ(growing.size(), 151u);
}

TEST(Synth, SineTableMatchesTheSine) {
    const synth::SineTable sine;
    // The phase counts in whole turns, so values outside 0 to 1 have to wrap: 1.25 reads like
    // 0.25, and -0.25 like 0.75.
    for (double phase : {0.0, 0.1, 0.25, 0.377, 0.5, 0.9, 1.25, -0.25, 12.6})
        EXPECT_NEAR(sine.at(phase), std::sin(synth::kTau * phase), 1e-5) << phase;
    // Note 69 is the A at 440 Hz, and 12 semitones higher doubles the frequency.
    EXPECT_NEAR(synth::noteHz(69), 440.0, 1e-9);
    EXPECT_NEAR(synth::noteHz(81), 880.0, 1e-9);
}

// SoundNames has to agree with the bank on which names exist and on all the data of a clip except
// its samples, which stay empty. The list mixes near misses with the full set of effects, so both
// kinds of answer are compared.
TEST(SoundNames, AnswerExactlyTheBanksNamesWithoutMakingSamples) {
    SoundBank bank(kMusic);
    SoundNames names(kMusic);
    std::vector<std::string> resources = {"FX/", "FX/SLIDE", "FX/slide ", "Music/Other", "", "CardDeal"};
    for (std::string_view member : kAudioClipsNames) resources.push_back("FX/" + std::string(member));
    for (const std::string& resource : resources) {
        SCOPED_TRACE(resource);
        const SoundClip* named = names.load(resource);
        const SoundClip* made = bank.load(resource);
        // Either both know the name or neither does; once this holds, checking named alone is
        // enough before using both pointers.
        ASSERT_EQ(named != nullptr, made != nullptr);
        if (named == nullptr) continue;
        EXPECT_EQ(named->name, made->name);
        EXPECT_EQ(named->sampleRate, made->sampleRate);
        EXPECT_EQ(named->channels, made->channels);
        EXPECT_EQ(named->loops, made->loops);
        EXPECT_TRUE(named->samples.empty());
        EXPECT_EQ(names.load(resource), named) << "kept, so the pointer stays the same";
    }
    // The loop is named too (the bank's loop has a test of its own: it takes long to make).
    const SoundClip* music = names.load(kMusic);
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(music->name, kMusic);
    EXPECT_TRUE(music->loops);
    EXPECT_TRUE(music->samples.empty());
    EXPECT_EQ(SoundNames("").load(""), nullptr) << "no music clip set: the empty name is no sound";
}

}  // namespace
}  // namespace gr
