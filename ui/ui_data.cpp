/*
 * Builds the built-in style table and finds its records by name. Small makers turn literals into
 * records holding one style entry each, while two clip builders compute animation frames from a
 * sine pulse. makeBuiltInUIData stores the clips first and then makes flash styles that point at
 * them, so the clip list has to stay in place from then on.
 */
#include "ui/ui_data.h"

#include <cmath>
#include <numbers>
#include <string>

namespace gr::LumoUiFramework {

namespace {

// Scans in order, so the first of several equal names wins, and an unknown name gives null. The
// result points into the vector and is valid only until that vector is changed.
template <typename Record>
const Record* byName(const std::vector<Record>& records, std::string_view name) {
    for (const auto& r : records)
        if (r.name == name) return &r;
    return nullptr;
}

// Sprite, pressed colour and height vary by button; the dimmed disabled colour, the pivot and the
// tap sound are shared by all of them.
UIButtonStyle button(std::string_view name, std::string sprite, unsigned pressed, int height) {
    UIButtonStyle record;
    record.name = std::string(name);
    ButtonStyle entry;
    entry.sprite = std::move(sprite);
    entry.normalColor = Color::white();
    entry.pressedColor = Color::rgb(pressed);
    entry.disabledColor = Color{0.55f, 0.55f, 0.55f, 1.0f};
    entry.buttonHeight = height;
    entry.verticalPivot = 0.5f;
    entry.buttonTapAudioClip = AudioClips::ButtonTap;
    record.styles.push_back(entry);
    return record;
}

// Panel keeps the default white, while DialogBackground passes black at 0.65 alpha to darken what
// lies behind it.
UIImageStyle image(std::string_view name, std::string sprite, Color color = Color::white()) {
    UIImageStyle record;
    record.name = std::string(name);
    record.styles.push_back(ImageStyle{std::move(sprite), color});
    return record;
}

// The font style stays Normal because the weight is chosen through the font name, as with
// DejaVuSans-Bold.
UITextStyle text(std::string_view name, std::string font, float size, unsigned color) {
    UITextStyle record;
    record.name = std::string(name);
    record.styles.push_back(TextStyle{Color::rgb(color), std::move(font), size, FontStyles::Normal});
    return record;
}

// A pulse of scale over n frames: 1 at both ends, 1 + amount in the middle.
float pulse(int frame, int n, float amount) {
    // Dividing by n - 1 puts the last frame at t = 1, and a single frame takes t = 0 instead of
    // dividing by zero. With n = 15 and amount 0.35, frame 7 has t = 0.5 and gives 1.35; an even n
    // has no exact middle frame and peaks slightly lower.
    const double t = n > 1 ? static_cast<double>(frame) / (n - 1) : 0.0;
    return 1.0f + amount * static_cast<float>(std::sin(t * std::numbers::pi));
}

// Poses refer to parts by name, so the strings in the frames must match those in parts. Both coin
// sequences last 15 / 30 = 0.5 seconds.
FlashClip coinClip() {
    FlashClip clip;
    clip.name = std::string(Styles::CoinAnimation);
    clip.frameRate = 30;
    clip.parts = {{"coin", "icon/coin", {64, 64}, Color::white()},
                  {"shine", "icon/coin_shine", {64, 64}, Color::white()}};
    constexpr int kFrames = 15;
    FlashSequence add{"com_coin_add", {}};
    FlashSequence deduct{"com_coin_deduct", {}};
    for (int i = 0; i < kFrames; ++i) {
        const float grow = pulse(i, kFrames, 0.35f);
        // Taking 1 off a pulse of amount 1 leaves a 0 to 1 to 0 curve, used below as the shine's
        // alpha.
        const float shine = pulse(i, kFrames, 1.0f) - 1.0f;
        // Dividing by 0.35, the amount given to grow's pulse, scales the lift to 0..6: at frame 7
        // grow is 1.35 and y is 6. Change both numbers together. The shine turns 12 per frame,
        // reaching 168 on frame 14.
        add.frames.push_back({{{"coin", {0, 6 * (grow - 1) / 0.35f}, {grow, grow}, 0, 1},
                               {"shine", {0, 0}, {grow, grow}, 12.0f * static_cast<float>(i), shine}}});
        // Mirrors the pulse below 1: full size at both ends and 0.75 at frame 7.
        const float shrink = 2.0f - pulse(i, kFrames, 0.25f);
        // Swaps sides every frame while fading: 4 at frame 0, about -3.73 at frame 1 and still
        // 0.27 at frame 14, so it does not end exactly centred.
        const float shake = (i % 2 == 0 ? 1.0f : -1.0f) * 4.0f * (1.0f - static_cast<float>(i) / kFrames);
        // The shine is posed at alpha 0 rather than left out, since an unnamed part keeps its last
        // pose and a cut-off add would leave it glowing.
        deduct.frames.push_back(
            {{{"coin", {shake, 0}, {shrink, shrink}, 0, 1}, {"shine", {0, 0}, {1, 1}, 0, 0}}});
    }
    // One frame that names both parts, which clears any offset, scale or turn left by the other
    // sequences.
    FlashSequence idle{"idle",
                       {FlashFrame{{{"coin", {0, 0}, {1, 1}, 0, 1}, {"shine", {0, 0}, {1, 1}, 0, 0}}}}};
    clip.sequences = {std::move(add), std::move(deduct), std::move(idle)};
    return clip;
}

// The free-coins button's animation: "FreeChips" glows and pulses while a video is ready, inviting a tap
// (the glow is round, so it is not turned: a turned picture costs a software frame its whole source);
// "DisableFreeChips" is the still, dimmed button with no glow; "collect" is the pot's one-shot pulse at the
// table.
FlashClip freeChipsClip() {
    FlashClip clip;
    clip.name = std::string(Styles::FreeChipsAnimation);
    clip.frameRate = 24;
    clip.parts = {{"glow", "icon/chips_glow", {128, 128}, Color::white()},
                  {"chips", "icon/chips", {96, 96}, Color::white()}};
    // At 24 frames a second one round takes a second. The first and last frames have the same
    // pose, so a loop joins without a jump.
    constexpr int kFrames = 24;
    FlashSequence ready{"FreeChips", {}};
    for (int i = 0; i < kFrames; ++i) {
        const float glow = pulse(i, kFrames, 0.15f);
        const float bounce = pulse(i, kFrames, 0.06f);
        // The glow's alpha follows its scale: 0.4 at the ends and just under 1 at frames 11 and
        // 12, as 0.15 * 4 adds at most 0.6. A larger glow amount would push it past 1.
        ready.frames.push_back({{{"glow", {0, 0}, {glow, glow}, 0, 0.4f + (glow - 1) * 4},
                                 {"chips", {0, 0}, {bounce, bounce}, 0, 1}}});
    }
    FlashSequence collect{"collect", {}};
    // Twelve frames last half a second; the chips rise by at most about 3.2 while the glow stays
    // at full alpha throughout.
    for (int i = 0; i < 12; ++i) {
        const float s = pulse(i, 12, 0.4f);
        collect.frames.push_back(
            {{{"glow", {0, 0}, {s, s}, 0, 1}, {"chips", {0, 8 * (s - 1)}, {s, s}, 0, 1}}});
    }
    FlashSequence disabled{
        "DisableFreeChips",
        {FlashFrame{{{"glow", {0, 0}, {1, 1}, 0, 0}, {"chips", {0, 0}, {0.9f, 0.9f}, 0, 0.35f}}}}};
    clip.sequences = {std::move(ready), std::move(collect), std::move(disabled)};
    return clip;
}

}  // namespace

const UIButtonStyle* UIData::buttonStyle(std::string_view name) const {
    return byName(buttonStyles, name);
}
const UIImageStyle* UIData::imageStyle(std::string_view name) const {
    return byName(imageStyles, name);
}
const UITextStyle* UIData::textStyle(std::string_view name) const {
    return byName(textStyles, name);
}
const UIFlashStyle* UIData::flashStyle(std::string_view name) const {
    return byName(flashStyles, name);
}
const FlashClip* UIData::flashClip(std::string_view name) const {
    return byName(flashClips, name);
}

std::unique_ptr<UIData> makeBuiltInUIData() {
    auto data = std::make_unique<UIData>();
    // Lookups return the first match, so a second record with a name already used here would never
    // be found.
    data->buttonStyles = {
        button(Styles::GreenButton, "ui/button_green", 0xB8F5C8, 84),
        button(Styles::RedButton, "ui/button_red", 0xF8B8B8, 84),
        button(Styles::BlueButton, "ui/button_blue", 0xB8D8F8, 84),
        button(Styles::YellowButton, "ui/button_yellow", 0xFFF0A8, 84),
        button(Styles::GreyButton, "ui/button_grey", 0xDDDDDD, 64),
        button(Styles::CloseButton, "icon/close", 0xDDDDDD, 64),
    };
    data->imageStyles = {
        // Opaque, so nothing behind a dialog shows through its text.
        image(Styles::Panel, "ui/window"),
        image(Styles::DialogBackground, "ui/shade", Color{0, 0, 0, 0.65f}),
        image(Styles::ToastBackground, "ui/toast_bg"),
        image(Styles::LoadingWheel, "icon/loading"),
    };
    data->textStyles = {
        text(Styles::TitleText, "DejaVuSans-Bold", 40, 0xFFE9A6),
        text(Styles::BodyText, "DejaVuSans", 30, 0xFFFFFF),
        text(Styles::ButtonText, "DejaVuSans-Bold", 32, 0xFFFFFF),
        text(Styles::SmallText, "DejaVuSans", 22, 0xE0E0E0),
    };
    data->flashClips = {coinClip(), freeChipsClip()};
    // The loop variable must be a reference: &clip is stored in the style, and the address of a
    // copy would dangle after each round. Each style takes its clip's name, so one name finds
    // both. Adding clips after this loop could move the vector's elements and break the stored
    // pointers.
    for (const FlashClip& clip : data->flashClips) {
        UIFlashStyle record;
        record.name = clip.name;
        record.styles.push_back(FlashStyle{&clip});
        data->flashStyles.push_back(std::move(record));
    }
    return data;
}

}  // namespace gr::LumoUiFramework
