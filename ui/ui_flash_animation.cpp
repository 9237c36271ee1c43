/*
 * Plays frame lists by posing child nodes, timed by the scheduler's updates. A player needs a
 * clip, then a sequence, then Play; each update turns the elapsed time into a frame number and
 * applies that frame's poses. UIFlashAnimation finds or adds the player on its node and gives it
 * the skin's clip and a sequence, but leaves starting playback to its callers.
 */
#include "ui/ui_flash_animation.h"

#include <cmath>
#include <utility>

#include "platform/scene/node.h"
#include "platform/scheduler.h"
#include "ui/ui_environment.h"

namespace gr::LumoUiFramework {

namespace {
// Frame times are sums of deltas; this keeps a frame boundary from slipping to the next update.
constexpr double kTimeEpsilon = 1e-7;
}  // namespace

const FlashSequence* FlashClip::sequence(std::string_view sequenceName) const {
    for (const auto& s : sequences)
        if (s.name == sequenceName) return &s;
    return nullptr;
}

void FlashPlayer::setClip(const FlashClip* flashClip) {
    // Stopping first keeps an update from advancing the old sequence against the new clip.
    Stop();
    clip_ = flashClip;
    sequence_.clear();
    frame_ = -1;
    if (clip_ == nullptr) return;
    for (const FlashPart& part : clip_->parts) {
        // A node that already has the part's name is reused, so setting a clip again does not pile
        // up duplicates.
        Node* child = node().find(part.name);
        if (child == nullptr) child = &node().createChild(part.name);
        child->setSize(part.size);
        child->setContent(PictureContent{part.picture, {}, Color::white()});
        child->setColor(part.color);
    }
}

const FlashSequence* FlashPlayer::current() const {
    return clip_ != nullptr && !sequence_.empty() ? clip_->sequence(sequence_) : nullptr;
}

int FlashPlayer::frameCount() const {
    const FlashSequence* s = current();
    return s != nullptr ? static_cast<int>(s->frames.size()) : 0;
}

bool FlashPlayer::setSequence(std::string_view name) {
    // Checked before Stop, so an unknown name leaves running playback untouched.
    if (clip_ == nullptr || clip_->sequence(name) == nullptr) return false;
    Stop();
    sequence_ = std::string(name);
    GotoFrame(0);
    return true;
}

// Frame 0 is shown at once rather than on the next update, and calling this during playback starts
// over from there.
bool FlashPlayer::Play(bool loop) {
    if (frameCount() == 0) return false;
    loop_ = loop;
    playing_ = true;
    elapsed_ = 0;
    apply(0);
    ticking_ = scheduler_.onUpdate(lifetime(), UpdateOrder::Normal, [this](double dt) { advance(dt); });
    return true;
}

void FlashPlayer::Stop() {
    playing_ = false;
    ticking_.reset();
}

// Clamps to the sequence: with 15 frames, -3 shows 0 and 99 shows 14. Playback is not stopped, so
// the next update moves on from the elapsed time.
void FlashPlayer::GotoFrame(int frame) {
    const int count = frameCount();
    if (count == 0) return;
    apply(frame < 0 ? 0 : (frame >= count ? count - 1 : frame));
}

void FlashPlayer::GotoLastFrame() {
    Stop();
    GotoFrame(frameCount() - 1);
}

void FlashPlayer::advance(double dt) {
    if (!playing_) return;
    const int count = frameCount();
    if (count == 0 || clip_->frameRate <= 0) {
        Stop();
        return;
    }
    elapsed_ += dt;
    // The frame comes from the total time, so a slow update skips frames instead of slowing the
    // animation. At 30 frames a second, 0.1 seconds means step 3 even if the sum falls a hair
    // short.
    const auto step = static_cast<long long>(std::floor(elapsed_ * clip_->frameRate + kTimeEpsilon));
    if (loop_) {
        // Wraps around: step 50 of a 24-frame sequence shows frame 2.
        apply(static_cast<int>(step % count));
        return;
    }
    // Waits for step count, not count - 1, so the last frame gets its full time.
    if (step >= count) {
        apply(count - 1);
        // Playback ends before the event, so a handler may start another sequence; the name is
        // copied because that would overwrite sequence_.
        Stop();
        const std::string finished = sequence_;
        onSequenceComplete.raise(finished);
        return;
    }
    apply(static_cast<int>(step));
}

void FlashPlayer::apply(int frame) {
    const FlashSequence* s = current();
    if (s == nullptr || frame < 0 || frame >= static_cast<int>(s->frames.size())) return;
    frame_ = frame;
    for (const FlashPose& pose : s->frames[static_cast<std::size_t>(frame)].poses) {
        Node* part = node().find(pose.part);
        if (part == nullptr) continue;
        part->setPosition(pose.position);
        part->setScale(pose.scale);
        part->setRotation(pose.rotation);
        part->setAlpha(pose.alpha);
    }
}

UIFlashAnimation::UIFlashAnimation(UIEnvironment& environment, const UIFlashStyle* flashStyle,
                                   std::string sequence)
    : UIFramework(&environment), style(flashStyle), animationKey(std::move(sequence)) {}

void UIFlashAnimation::onAttach() {
    clip = node().getComponent<FlashPlayer>();
    if (clip == nullptr) clip = &node().addComponent<FlashPlayer>(env_->scheduler);
    UIFramework::onAttach();
}

void UIFlashAnimation::UpdateGraphic() {
    if (style == nullptr) {
        log("Style asset is not assigned to " + node().name());
        return;
    }
    const FlashStyle* entry = style->currentStyle(skinIndex());
    if (entry == nullptr || clip == nullptr) return;
    // An unchanged clip is not set again, but selecting the sequence still stops playback and
    // returns to its first frame.
    if (clip->clip() != entry->clip) clip->setClip(entry->clip);
    clip->setSequence(animationKey);
}

void UIFlashAnimation::UpdateUI() {
    if (modifyWhilePlaying()) UpdateGraphic();
}

// Only the first enable applies the style; a later one keeps the last frame that onDisable left.
void UIFlashAnimation::onEnable() {
    if (started_) return;
    started_ = true;
    UpdateGraphic();
}

void UIFlashAnimation::onDisable() {
    if (clip != nullptr) clip->GotoLastFrame();
}

}  // namespace gr::LumoUiFramework
