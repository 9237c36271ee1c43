// What screens and windows share: a page node that slides from an offset and fades, with its rest position
// taken when it is attached, the banner switched by the page, and the interface's input held back while
// its animation runs.
#pragma once

#include <functional>
#include <string>

#include "platform/geometry.h"
#include "platform/scene/component.h"
#include "platform/scene/pointer.h"
#include "platform/tween.h"

namespace gr::LumoUiFramework {

struct UIEnvironment;

class UIPage : public Component {
public:
    explicit UIPage(UIEnvironment& environment) : env_(environment) {}
    // A page removed in the middle of its animation (its scene was unloaded) clears Game.tweeningUI, which
    // would otherwise stay set and refuse every later window.
    ~UIPage() override;

    // Offsets from the rest position from which the page slides in and to which it slides out.
    Vec2 panelEntryPos{0, 0};
    Vec2 panelExitPos{0, 0};
    bool showBannerAd = true;
    bool hasBannerAd() const { return showBannerAd; }

    // The page is shown (its node is active).
    bool IsActive() const;
    // The page's offset from its rest position.
    Vec2 anchoredPosition() const;
    void setAnchoredPosition(Vec2 offset);
    // The page's opacity (its node's alpha, which fades everything on it).
    float opacity() const;
    void setOpacity(float alpha);

protected:
    void onAttach() override;

    // Stops the page's running animation without its end (a newer request replaces it).
    void stopAnimation();
    // Fades and slides at once; onDone runs when the slide ends.
    void animate(float fromAlpha, float toAlpha, double fadeTime, Vec2 fromOffset, Vec2 toOffset,
                 double slideTime, bool easeOut, std::function<void()> onDone);
    // Shows or hides the banner as this page, or as the given flag, wants.
    void setBanner(bool wanted) const;
    // Sets Game.tweeningUI and holds the tree's input until the animation ends or is stopped.
    void beginAnimation();
    void releaseInput() { inputBlock_.release(); }
    void show(bool on);
    void log(const std::string& line) const;

    UIEnvironment& env_;

private:
    Vec2 home_{0, 0};
    InputBlock inputBlock_;
    bool animating_ = false;
    TweenHandle fade_;
    TweenHandle slide_;
};

// "True" or "False", as flags are written in the interface's log lines.
inline const char* flagText(bool flag) {
    return flag ? "True" : "False";
}

}  // namespace gr::LumoUiFramework
