// Sound output on the dummy device: effects and the music loop play on their own channels, clips fetched
// from a sound source, the replaceable effect, stopping effects, pausing the music apart from switching it
// off, mute and unknown clips, and a machine without any sound device.
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <string>

#include "platform/sdl/sdl_audio.h"
#include "render_helpers.h"

namespace gr {
namespace {

// Builds a sine with the same value on every channel, interleaved frame by frame: tone(2, 2,
// 44100) has 88200 frames and 176400 samples. The tests use five seconds for effects so that these
// are still sounding when they are counted.
PcmSound tone(double seconds, int channels = 1, int rate = 22050) {
    PcmSound sound;
    sound.sampleRate = rate;
    sound.channels = channels;
    const auto frames = static_cast<std::size_t>(seconds * rate);
    for (std::size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            sound.samples.push_back(static_cast<std::int16_t>(8000 * std::sin(static_cast<double>(i) * 0.1)));
    return sound;
}

// Gives the clip its own copy of the samples, so the sound it was made from may be a temporary.
SoundClip clipOf(std::string name, const PcmSound& sound, bool loops = false) {
    return SoundClip{std::move(name), sound.sampleRate, sound.channels, sound.samples, loops};
}

// Clips by name, counting what is asked of it.
class CountingSource final : public SoundSource {
public:
    // The transparent comparison lets load() search with a string_view without building a string
    // first.
    std::map<std::string, SoundClip, std::less<>> clips;
    std::map<std::string, int, std::less<>> asked;

    // Counts before it looks, so requests for unknown names show up in asked as well. The pointer
    // leads into clips and stays valid as long as that entry is neither erased nor overwritten.
    const SoundClip* load(std::string_view resource) override {
        ++asked[std::string(resource)];
        auto it = clips.find(resource);
        return it == clips.end() ? nullptr : &it->second;
    }
};

// Selects the headless drivers in the constructor, which runs before the test body, because each
// test creates its SdlAudio there and the driver has to be chosen by then.
class AudioTest : public ::testing::Test {
protected:
    AudioTest() { testing::useHeadlessDrivers(); }
    RecordingLogger logger_;
};

TEST_F(AudioTest, EffectsPlayOnceOnTheirOwnChannels) {
    SdlAudio audio(logger_);
    // On failure this prints the first logged line; the check for an empty log keeps front() from
    // being called on nothing.
    ASSERT_TRUE(audio.deviceOpen()) << (logger_.lines().empty() ? "" : logger_.lines().front());
    ASSERT_TRUE(audio.addEffect("FX/CardDeal", tone(5)));
    audio.playEffect("FX/CardDeal", 1);
    audio.playEffect("FX/CardDeal", 0.5f);
    // The second play of a clip does not cut off the first: both copies sound at once.
    EXPECT_EQ(audio.playingEffects(), 2);
    EXPECT_FALSE(audio.musicPlaying()) << "effects never take the music channel";
}

TEST_F(AudioTest, BusyChannelsGiveWayToTheNewestEffect) {
    SdlAudio audio(logger_);
    ASSERT_TRUE(audio.deviceOpen());
    ASSERT_TRUE(audio.addEffect("FX/Hit", tone(5)));
    for (int i = 0; i < SdlAudio::kChannels + 4; ++i) audio.playEffect("FX/Hit", 1);
    // One channel is set aside for music, so at most kChannels - 1 effects sound. The five plays
    // beyond that take over busy channels instead of adding to the count or touching the music's
    // channel.
    EXPECT_EQ(audio.playingEffects(), SdlAudio::kChannels - 1);
}

TEST_F(AudioTest, MusicFollowsEnableAndMute) {
    SdlAudio audio(logger_);
    ASSERT_TRUE(audio.deviceOpen());
    // Switching music on without a loop is remembered, so setMusic below starts it without a
    // second call.
    audio.setMusicEnabled(true);
    EXPECT_FALSE(audio.musicPlaying()) << "no loop yet";
    ASSERT_TRUE(audio.setMusic(tone(2, 2, 44100)));
    EXPECT_TRUE(audio.musicPlaying()) << "starts once the loop arrives";
    audio.setMuted(true);
    EXPECT_FALSE(audio.musicPlaying());
    EXPECT_TRUE(audio.musicEnabled()) << "mute keeps the setting";
    audio.setMuted(false);
    EXPECT_TRUE(audio.musicPlaying());
    audio.setMusicEnabled(false);
    EXPECT_FALSE(audio.musicPlaying());
}

TEST_F(AudioTest, MutedOrUnknownEffectsPlayNothing) {
    SdlAudio audio(logger_);
    ASSERT_TRUE(audio.deviceOpen());
    ASSERT_TRUE(audio.addEffect("FX/Knock", tone(5)));
    audio.setMuted(true);
    audio.playEffect("FX/Knock", 1);
    EXPECT_EQ(audio.playingEffects(), 0);
    audio.setMuted(false);
    // The effect played while muted was dropped, not held back: the count is still 0 after
    // unmuting.
    audio.playEffect("FX/Nothing", 1);
    audio.playEffect("FX/Nothing", 1);
    EXPECT_EQ(audio.playingEffects(), 0);
    int reports = 0;
    // Compares the whole line, so a change to the logged wording makes the count 0 and fails the
    // test.
    for (const std::string& line : logger_.lines()) reports += line == "No sound named FX/Nothing" ? 1 : 0;
    EXPECT_EQ(reports, 1) << "an unknown clip is reported once, not every time";
}

TEST_F(AudioTest, LoaderIsAskedOncePerNameOnFirstPlay) {
    SdlAudio audio(logger_);
    ASSERT_TRUE(audio.deviceOpen());
    std::map<std::string, int> asked;
    // The second argument names the loop, which the same function delivers. An empty optional
    // stands for a name it does not know.
    audio.setLoader(
        [&](std::string_view name) -> std::optional<PcmSound> {
            ++asked[std::string(name)];
            if (name == "FX/CoinTick") return tone(5);
            if (name == "Music/Loop") return tone(2, 2, 44100);
            return std::nullopt;
        },
        "Music/Loop");
    EXPECT_TRUE(asked.empty()) << "nothing is made before it is played";
    for (int i = 0; i < 3; ++i) audio.playEffect("FX/CoinTick", 1);
    for (int i = 0; i < 3; ++i) audio.playEffect("FX/Unknown", 1);
    EXPECT_EQ(asked["FX/CoinTick"], 1);
    // A miss is remembered just like a hit, so the loader is not called again for a name it could
    // not deliver.
    EXPECT_EQ(asked["FX/Unknown"], 1);
    EXPECT_EQ(audio.playingEffects(), 3);
    // Uses count(), because operator[] would insert the name with 0 and so change the map being
    // checked.
    EXPECT_EQ(asked.count("Music/Loop"), 0u);
    audio.setMusicEnabled(true);
    EXPECT_EQ(asked["Music/Loop"], 1);
    EXPECT_TRUE(audio.musicPlaying());
    audio.setMusicEnabled(false);
    audio.setMusicEnabled(true);
    EXPECT_EQ(asked["Music/Loop"], 1) << "the loop is kept";
}

TEST_F(AudioTest, ClipsComeFromTheSoundSourceOncePerName) {
    SdlAudio audio(logger_);
    ASSERT_TRUE(audio.deviceOpen());
    CountingSource source;
    source.clips.emplace("FX/CoinJingle", clipOf("FX/CoinJingle", tone(5)));
    // Here load() returns a clip, but one with nothing to play. That must be silent, and must be
    // remembered, just as a null result is.
    SoundClip namedOnly;  // a name without samples
    namedOnly.name = "FX/NamedOnly";
    source.clips.emplace(namedOnly.name, namedOnly);
    source.clips.emplace("Music/Loop", clipOf("Music/Loop", tone(2, 2, 44100), true));
    audio.setSoundSource(&source);
    EXPECT_TRUE(source.asked.empty()) << "nothing is fetched before it is played";

    for (int i = 0; i < 3; ++i) audio.playEffect("FX/CoinJingle", 1);
    EXPECT_EQ(audio.playingEffects(), 3);
    EXPECT_EQ(source.asked["FX/CoinJingle"], 1);
    for (int i = 0; i < 2; ++i) audio.playEffect("FX/NamedOnly", 1);
    EXPECT_EQ(audio.playingEffects(), 3) << "a clip without samples is silent";
    EXPECT_EQ(source.asked["FX/NamedOnly"], 1);

    audio.setMusicClip("Music/Loop");
    EXPECT_EQ(source.asked.count("Music/Loop"), 0u) << "the loop waits until music is on";
    audio.setMusicEnabled(true);
    EXPECT_TRUE(audio.musicPlaying());
    EXPECT_EQ(source.asked["Music/Loop"], 1);

    // Detaching only stops further requests. FX/Knock was never fetched and stays silent, while
    // FX/CoinJingle still plays from what was kept, raising the count from 3 to 4.
    audio.setSoundSource(nullptr);
    audio.playEffect("FX/Knock", 1);
    EXPECT_EQ(source.asked.count("FX/Knock"), 0u) << "a detached source is never asked again";
    audio.playEffect("FX/CoinJingle", 1);
    EXPECT_EQ(audio.playingEffects(), 4) << "clips already fetched stay";
}

TEST_F(AudioTest, ADifferentMusicClipTakesThePlaceOfTheLoop) {
    SdlAudio audio(logger_);
    ASSERT_TRUE(audio.deviceOpen());
    CountingSource source;
    source.clips.emplace("Music/A", clipOf("Music/A", tone(2, 2, 44100), true));
    // B is mono where A is stereo, so the switch also changes the channel layout of the running
    // loop.
    source.clips.emplace("Music/B", clipOf("Music/B", tone(2, 1, 44100), true));
    audio.setSoundSource(&source);
    audio.setMusicClip("Music/A");
    audio.setMusicEnabled(true);
    audio.setMusicClip("Music/A");
    EXPECT_EQ(source.asked["Music/A"], 1) << "the same clip changes nothing";
    audio.setMusicClip("Music/B");
    EXPECT_TRUE(audio.musicPlaying());
    EXPECT_EQ(source.asked["Music/B"], 1);
    // The source has no such clip. The music falls silent but stays enabled, so the setting does
    // not depend on whether a loop could be loaded.
    audio.setMusicClip("Music/None");
    EXPECT_FALSE(audio.musicPlaying()) << "the old loop does not play on under a new name";
    EXPECT_TRUE(audio.musicEnabled());
}

TEST_F(AudioTest, AReplacingEffectStopsOnlyThePreviousReplacingOne) {
    SdlAudio audio(logger_);
    ASSERT_TRUE(audio.deviceOpen());
    ASSERT_TRUE(audio.addEffect("FX/Slide", tone(5)));
    ASSERT_TRUE(audio.addEffect("FX/Knock", tone(5)));
    // The count goes 1 for the one-shot Slide, 2 with the first Knock, then stays at 2 as the
    // second Knock and the last Slide each push out the replacing effect before them. The one-shot
    // survives although the last call uses the same clip, so replacing goes by how an effect was
    // started and not by its name.
    audio.playEffect("FX/Slide", 1);
    audio.replaceEffect("FX/Knock", 1);
    audio.replaceEffect("FX/Knock", 1);
    audio.replaceEffect("FX/Slide", 1);
    EXPECT_EQ(audio.playingEffects(), 2) << "the one-shot and the last replacing effect";
    // A plain play stops nothing, not even the replacing effect that is sounding.
    audio.playEffect("FX/Slide", 1);
    EXPECT_EQ(audio.playingEffects(), 3);
}

TEST_F(AudioTest, StoppingEffectsLeavesTheMusicPlaying) {
    SdlAudio audio(logger_);
    ASSERT_TRUE(audio.deviceOpen());
    ASSERT_TRUE(audio.addEffect("FX/Spread", tone(5)));
    ASSERT_TRUE(audio.setMusic(tone(2, 2, 44100)));
    audio.setMusicEnabled(true);
    audio.playEffect("FX/Spread", 1);
    audio.replaceEffect("FX/Spread", 1);
    ASSERT_EQ(audio.playingEffects(), 2);
    // Stops both kinds, the one-shot and the replacing effect, and must pass over the music's
    // channel.
    audio.stopEffects();
    EXPECT_EQ(audio.playingEffects(), 0);
    EXPECT_TRUE(audio.musicPlaying());
    audio.replaceEffect("FX/Spread", 1);  // nothing left to replace: it just plays
    EXPECT_EQ(audio.playingEffects(), 1);
}

TEST_F(AudioTest, PausedMusicKeepsItsChannelUntilResumed) {
    SdlAudio audio(logger_);
    ASSERT_TRUE(audio.deviceOpen());
    ASSERT_TRUE(audio.setMusic(tone(2, 2, 44100)));
    audio.setMusicEnabled(true);
    audio.pauseMusic();
    // A paused loop counts as paused and not as playing, although it is still enabled. Callers
    // therefore need all three queries to tell held, off and sounding apart.
    EXPECT_TRUE(audio.musicPaused());
    EXPECT_FALSE(audio.musicPlaying());
    EXPECT_TRUE(audio.musicEnabled()) << "pausing is not switching off";
    audio.setMusicEnabled(true);
    EXPECT_FALSE(audio.musicPlaying()) << "switching on does not undo a pause";
    audio.resumeMusic();
    EXPECT_TRUE(audio.musicPlaying());

    // Paused while off: switched on it starts held, and plays once resumed.
    audio.setMusicEnabled(false);
    audio.pauseMusic();
    audio.setMusicEnabled(true);
    EXPECT_FALSE(audio.musicPlaying());
    audio.resumeMusic();
    EXPECT_TRUE(audio.musicPlaying());
}

TEST_F(AudioTest, TheMusicVolumeIsSetOnItsChannelAndKeptInRange) {
    SdlAudio audio(logger_);
    ASSERT_TRUE(audio.deviceOpen());
    ASSERT_TRUE(audio.setMusic(tone(2, 2, 44100)));
    audio.setMusicEnabled(true);
    // Volumes are clamped to 0..1, scaled to the mixer's 0..128 and rounded: 0.45 * 128 = 57.6
    // gives 58, where cutting off would give 57. NaN compares false with everything, so limits
    // alone need not catch it; it has to come out as 0.
    const std::pair<float, int> cases[] = {
        {0.45f, 58}, {1.0f, MIX_MAX_VOLUME}, {3.0f, MIX_MAX_VOLUME}, {-1.0f, 0}, {std::nanf(""), 0}};
    for (const auto& [volume, mixer] : cases) {
        audio.setMusicVolume(volume);
        // A volume of -1 makes Mix_Volume report the channel's level without changing it. Channel
        // 0 is the music's.
        EXPECT_EQ(Mix_Volume(0, -1), mixer) << volume;
    }
}

TEST_F(AudioTest, UnusableSoundsAreRefused) {
    SdlAudio audio(logger_);
    PcmSound threeChannels = tone(0.1);
    threeChannels.channels = 3;
    PcmSound badRate = tone(0.1);
    badRate.sampleRate = 0;
    // A stereo sound that loses one sample has an odd count, so its last frame lacks the right
    // channel.
    PcmSound ragged = tone(0.1, 2);
    ragged.samples.pop_back();
    // The empty PcmSound covers a sound without samples. Each bad sound must be turned down by
    // both wavBytes overloads, as an effect and as music, so that no way in accepts what another
    // refuses.
    for (const PcmSound& sound : {PcmSound{}, threeChannels, badRate, ragged}) {
        EXPECT_TRUE(wavBytes(sound).empty());
        EXPECT_TRUE(wavBytes(clipOf("FX/Bad", sound)).empty());
        EXPECT_FALSE(audio.addEffect("FX/Bad", sound));
        EXPECT_FALSE(audio.setMusic(sound));
    }
    // A refused sound must not leave its name registered.
    EXPECT_FALSE(audio.hasEffect("FX/Bad"));
}

// A loop at the device's rate is played from its own samples, any other through the mixer's converted
// copy; both must start, stop and give way to a new loop alike (pausing is checked above: the mixer marks a
// pause by the clock's milliseconds, so one in the first millisecond after the device opens does not stick).
TEST_F(AudioTest, MusicPlaysWhetherStreamedOrConverted) {
    // Covers mono and stereo at 44100 plus one lower and one higher rate. The replacement below is
    // 44100 mono each time, so the last two cases also change the rate while the music plays.
    for (const PcmSound& loop : {tone(1, 1, 44100), tone(1, 2, 44100), tone(1, 1, 22050), tone(1, 2, 48000)}) {
        // Names the loop in failure messages, since the four share the same checks.
        SCOPED_TRACE(std::to_string(loop.channels) + " channels at " + std::to_string(loop.sampleRate));
        SdlAudio audio(logger_);
        ASSERT_TRUE(audio.deviceOpen());
        audio.setMusicEnabled(true);
        ASSERT_TRUE(audio.setMusic(loop));
        EXPECT_TRUE(audio.musicPlaying());
        ASSERT_TRUE(audio.setMusic(tone(1, 1, 44100)));
        EXPECT_TRUE(audio.musicPlaying()) << "a loop replaced while it plays starts again";
        audio.setMusicEnabled(false);
        EXPECT_FALSE(audio.musicPlaying());
        audio.setMusicEnabled(true);
        EXPECT_TRUE(audio.musicPlaying());
    }
}

// Positions and lengths are counted in frames, not samples, and the position is passed by
// reference so that the next call can go on where this one stopped.
TEST(CopyLoopFramesTest, FillsTheStreamAcrossTheLoopsSeam) {
    const std::vector<std::int16_t> mono{1, 2, 3};
    const std::vector<std::int16_t> stereo{1, -1, 2, -2, 3, -3};
    struct Case {
        const char* name;
        // A reference, so mono and stereo must outlive the table; copyLoopFrames later reads
        // straight from them.
        const std::vector<std::int16_t>& loop;
        int loopChannels;
        int outChannels;
        std::size_t start;
        std::size_t frames;
        std::vector<std::int16_t> expected;
        std::size_t end;
    };
    // All three loops are 3 frames long. Starting at 2, three frames read 2, 0, 1 and end at (2 +
    // 3) % 3 = 2. Starting at 1, seven frames end at 8 % 3 = 2. Position 7 first wraps to 1, so
    // two frames read 1 and 2 and end at 0.
    const Case cases[] = {
        {"mono on one channel", mono, 1, 1, 0, 2, {1, 2}, 2},
        {"mono on both channels, over the seam", mono, 1, 2, 2, 3, {3, 3, 1, 1, 2, 2}, 2},
        {"stereo as it is, over the seam twice", stereo, 2, 2, 1, 7, {2, -2, 3, -3, 1, -1, 2, -2, 3, -3, 1, -1, 2, -2}, 2},
        {"a position past the end wraps first", mono, 1, 1, 7, 2, {2, 3}, 0},
    };
    for (const Case& c : cases) {
        // Filled with 99, which occurs in neither loop, so a sample left unwritten shows up in the
        // comparison.
        std::vector<std::int16_t> out(c.frames * static_cast<std::size_t>(c.outChannels), 99);
        std::size_t position = c.start;
        // Six stereo samples make 3 frames; passing the sample count instead would move the seam
        // past the end of the loop.
        const std::size_t loopFrames = c.loop.size() / static_cast<std::size_t>(c.loopChannels);
        copyLoopFrames(c.loop.data(), loopFrames, c.loopChannels, position, out.data(), c.frames, c.outChannels);
        EXPECT_EQ(out, c.expected) << c.name;
        EXPECT_EQ(position, c.end) << c.name;
    }
}

TEST(WavBytesTest, HeaderDescribesTheSamples) {
    PcmSound sound{44100, 2, {1, -1, 2, -2}};
    const std::vector<std::uint8_t> wav = wavBytes(sound);
    // A 44 byte header, then four samples of two bytes each.
    ASSERT_EQ(wav.size(), 44u + 8u);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(wav[22], 2) << "channels";
    // The rate is stored low byte first: 44100 is 0xac44, so the bytes are 0x44, 0xac and 0. The
    // third byte is included to show that nothing spills into it.
    EXPECT_EQ(wav[24] | (wav[25] << 8) | (wav[26] << 16), 44100);
    EXPECT_EQ(wav[40], 8) << "data bytes";
    // The data starts at byte 44 with the sample 1, so the second sample, -1, fills bytes 46 and
    // 47.
    EXPECT_EQ(wav[46], 0xff) << "-1 as little-endian 16 bits";
    EXPECT_EQ(wav[47], 0xff);
}

TEST(NoSoundDeviceTest, StartsSilentAndKeepsWorking) {
    // Overwrites any driver already chosen, so that opening the device fails whichever tests ran
    // before.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    RecordingLogger logger;
    {
        // Lives in its own block so that it is destroyed before the drivers are changed back
        // below.
        SdlAudio audio(logger);
        EXPECT_FALSE(audio.deviceOpen());
        // Clips are still accepted without a device, so callers need no separate path for a silent
        // machine.
        EXPECT_TRUE(audio.addEffect("FX/CoinJingle", tone(0.1)));
        audio.playEffect("FX/CoinJingle", 1);
        audio.replaceEffect("FX/CoinJingle", 1);
        audio.stopEffects();
        audio.pauseMusic();
        audio.resumeMusic();
        audio.setMusicClip("Music/Loop");
        audio.setMusicEnabled(true);
        // The setting is kept even though nothing can play, so a caller reading it back sees what
        // it set.
        EXPECT_TRUE(audio.musicEnabled());
        EXPECT_FALSE(audio.musicPlaying());
        EXPECT_EQ(audio.playingEffects(), 0);
    }
    // The environment belongs to the whole process, so the working driver is put back before the
    // last checks, where a failed ASSERT would return early.
    testing::useHeadlessDrivers();
    ASSERT_FALSE(logger.lines().empty());
    // The missing device must be the first thing logged, ahead of anything the later calls may
    // report.
    EXPECT_NE(logger.lines().front().find("playing without sound"), std::string::npos);
}

}  // namespace
}  // namespace gr
