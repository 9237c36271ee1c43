// A small player for prepared vector-animation clips: a clip names its parts (pictures) and its sequences,
// each a list of frames that pose the parts; a sequence plays once (stopping on its last frame) or loops,
// timed by the scheduler's frames. UIFlashAnimation is the styled element that takes its clip from the
// current skin's style and jumps to the end of its sequence when hidden.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/event.h"
#include "platform/geometry.h"
#include "platform/scene/component.h"
#include "ui/ui_styles.h"

namespace gr {
class Node;
class Scheduler;
namespace LumoUiFramework {

// One drawn piece of a clip, made as a child node of the player's node.
struct FlashPart {
    std::string name;
    std::string picture;
    Vec2 size{0, 0};
    Color color = Color::white();
};

// Where one part is on one frame; parts a frame does not name keep their pose.
struct FlashPose {
    std::string part;
    Vec2 position{0, 0};
    Vec2 scale{1, 1};
    float rotation = 0;
    float alpha = 1;
};

struct FlashFrame {
    std::vector<FlashPose> poses;
};

struct FlashSequence {
    std::string name;
    std::vector<FlashFrame> frames;
};

struct FlashClip {
    std::string name;
    float frameRate = 30;  // frames a second
    std::vector<FlashPart> parts;
    std::vector<FlashSequence> sequences;

    const FlashSequence* sequence(std::string_view sequenceName) const;
};

class FlashPlayer : public Component {
public:
    explicit FlashPlayer(Scheduler& scheduler) : scheduler_(scheduler) {}

    // Replaces the clip (null clears it): the parts become the node's children of those names (made when
    // missing) and the sequence is cleared. The clip must outlive the player.
    void setClip(const FlashClip* flashClip);
    const FlashClip* clip() const { return clip_; }

    // Selects a sequence of the clip and shows its first frame, without playing; false (and nothing
    // changes) for a name the clip does not have.
    bool setSequence(std::string_view name);
    const std::string& sequenceName() const { return sequence_; }

    // Plays the selected sequence from its first frame; false without one.
    bool Play(bool loop);
    bool Play(std::string_view name, bool loop) { return setSequence(name) && Play(loop); }
    void Stop();
    bool isPlaying() const { return playing_; }
    bool isLooping() const { return loop_; }
    // The frame shown, -1 before any.
    int currentFrame() const { return frame_; }
    int frameCount() const;
    void GotoFrame(int frame);
    void GotoLastFrame();

    // A sequence played once reached its end (after its last frame was shown for its time).
    Event<const std::string&> onSequenceComplete;

private:
    const FlashSequence* current() const;
    void advance(double dt);
    void apply(int frame);

    Scheduler& scheduler_;
    const FlashClip* clip_ = nullptr;
    std::string sequence_;
    bool playing_ = false;
    bool loop_ = false;
    double elapsed_ = 0;
    int frame_ = -1;
    Subscription ticking_;
};

class UIFlashAnimation : public UIFramework {
public:
    // style must outlive the element.
    UIFlashAnimation(UIEnvironment& environment, const UIFlashStyle* flashStyle, std::string sequence);

    const UIFlashStyle* style;
    std::string animationKey;
    // The player on the same node (added when missing).
    FlashPlayer* clip = nullptr;

    // Sets the player's clip from the current skin's entry and its sequence to animationKey.
    void UpdateGraphic();
    void UpdateUI() override;

protected:
    void onAttach() override;
    void onEnable() override;
    void onDisable() override;

private:
    bool started_ = false;
};

}  // namespace LumoUiFramework
}  // namespace gr
