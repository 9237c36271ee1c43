/*
 * Builds test ads as node trees on the ads layer: a banner strip, or a tap-catching root with a
 * panel of labels and buttons. No builder removes its overlay again; taps only run the caller's
 * handlers, and the returned node is what the caller destroys. A video also runs on two scheduled
 * calls tied to its root's lifetime, a repeating one that redraws the countdown and a single one
 * that switches to the finished state.
 */
#include "promo/ad_overlay.h"

#include <cmath>
#include <memory>
#include <utility>

namespace gr {

namespace {

constexpr Color kDim{0, 0, 0, 0.7f};
constexpr Color kPanel = Color::rgb(0x20304a);
constexpr Color kBannerFill = Color::rgb(0x2a2a2a);
constexpr Color kButton = Color::rgb(0x4a90d9);
constexpr Color kText = Color::white();

// The position places the pivot, not a corner, so the two must be chosen together.
Node& rectangle(Node& parent, std::string name, Vec2 position, Vec2 size, Color fill,
                Vec2 pivot = {0.5f, 0.5f}) {
    Node& node = parent.createChild(std::move(name));
    node.setPivot(pivot);
    node.setPosition(position);
    node.setSize(size);
    node.setContent(RectangleContent{fill, 8});
    return node;
}

Node& label(Node& parent, std::string name, std::string text, float fontSize, Vec2 position, Vec2 size) {
    Node& node = parent.createChild(std::move(name));
    node.setPosition(position);
    node.setSize(size);
    TextContent content;
    content.text = std::move(text);
    content.fontSize = fontSize;
    content.color = kText;
    content.hAlign = HAlign::Center;
    content.overflow = TextOverflow::Wrap;
    node.setContent(std::move(content));
    return node;
}

// A button: a hit-tested rectangle whose tap runs onTap.
Node& button(Node& parent, std::string_view name, std::string text, Vec2 position, Vec2 size,
             std::function<void()> onTap) {
    Node& node = rectangle(parent, std::string(name), position, size, kButton);
    node.setRaycastTarget(true);
    label(node, "Label", std::move(text), 26, {0, 0}, size);
    node.pointer.onTap = [onTap = std::move(onTap)](const PointerEvent&) {
        // An empty handler makes the button do nothing; calling an empty std::function would
        // throw.
        if (onTap) onTap();
    };
    return node;
}

// The full-canvas root of a front overlay: dims and catches every tap meant for the page below.
Node& frontRoot(SceneTree& tree, const std::string& name) {
    // Pivot and position are both zero, so the rectangle covers the canvas exactly; the default
    // centred pivot would shift it by half its size.
    Node& root = rectangle(adsLayer(tree), name, {0, 0}, SceneTree::kCanvasSize, kDim, {0, 0});
    root.setRaycastTarget(true);
    root.pointer.onTap = [](const PointerEvent&) {};
    return root;
}

constexpr Vec2 kPanelSize{880, 520};
constexpr Vec2 kCentre{SceneTree::kCanvasSize.x / 2, SceneTree::kCanvasSize.y / 2};

}  // namespace

Node& adsLayer(SceneTree& tree) {
    return tree.addLayer(std::string(kAdsLayer), kAdsLayerOrder);
}

Node& createBannerOverlay(SceneTree& tree, const std::string& name, const std::string& network, Vec2 size) {
    Node& banner =
        rectangle(adsLayer(tree), name, {SceneTree::kCanvasSize.x / 2, 0}, size, kBannerFill, {0.5f, 0});
    banner.setRaycastTarget(true);
    banner.pointer.onTap = [](const PointerEvent&) {};
    // The banner's pivot is on its bottom edge, so the label is raised by half the height to sit
    // in the middle. A banner 50 units high gets a font size of 20.
    label(banner, "Label", "Test ad - " + network + " banner", size.y * 0.4f, {0, size.y / 2}, size);
    return banner;
}

Node& createInterstitialOverlay(SceneTree& tree, const std::string& name, const std::string& network,
                                std::function<void()> onClose) {
    Node& root = frontRoot(tree, name);
    Node& panel = rectangle(root, "Panel", kCentre, kPanelSize, kPanel);
    label(panel, "Title", "TEST AD", 56, {0, 120}, {kPanelSize.x, 80});
    label(panel, "Body", network + " interstitial\nThis is a test advertisement drawn by the game.", 30,
          {0, -20}, {kPanelSize.x - 80, 160});
    // Measured from the panel's centre: {400, 220} for a panel of 880 x 520, which leaves 8 units
    // between the button and the panel's top and right edges.
    button(panel, kAdCloseButton, "X", {kPanelSize.x / 2 - 40, kPanelSize.y / 2 - 40}, {64, 64},
           std::move(onClose));
    return root;
}

std::string videoCountdownText(double secondsLeft) {
    if (secondsLeft <= 0) return "Reward earned";
    // Rounds up, so 4.2 seconds left reads as 5. The small subtraction keeps a rounding error in
    // the clock, such as 4.0000000001, from reading as 5 instead of 4.
    const long whole = static_cast<long>(std::ceil(secondsLeft - 1e-9));
    return "Reward in " + std::to_string(whole) + " s";
}

Node& createVideoOverlay(SceneTree& tree, Scheduler& scheduler, const std::string& name,
                         const std::string& network, double length, VideoOverlayHandlers handlers) {
    Node& root = frontRoot(tree, name);
    Node& panel = rectangle(root, "Panel", kCentre, kPanelSize, kPanel);
    label(panel, "Title", "TEST AD", 56, {0, 150}, {kPanelSize.x, 80});
    label(panel, "Body", network + " rewarded video\nWatch to the end to earn the reward.", 30, {0, 40},
          {kPanelSize.x - 80, 120});
    Node& countdown =
        label(panel, std::string(kAdCountdown), videoCountdownText(length), 40, {0, -90}, {kPanelSize.x, 60});

    // Both buttons and the finish call need the handlers, so they share one copy that lives as
    // long as any of them.
    auto shared = std::make_shared<VideoOverlayHandlers>(std::move(handlers));
    // A skip is only reported. The scheduled calls run on, and onFinished still comes, unless the
    // handler destroys the overlay.
    Node& skip = button(panel, kAdSkipButton, "Skip", {0, -190}, {200, 64}, [shared] {
        if (shared->onSkip) shared->onSkip();
    });
    Node& close = button(panel, kAdCloseButton, "X", {kPanelSize.x / 2 - 40, kPanelSize.y / 2 - 40}, {64, 64},
                         [shared] {
                             if (shared->onClose) shared->onClose();
                         });
    // Made now but inactive, so the finish call has a button to switch on.
    close.setActive(false);

    // Node references stay valid while the root lives, and the calls die with the root.
    const double start = scheduler.now();
    const Lifetime& owner = root.lifetime();
    Scheduler* clock = &scheduler;
    // The text is worked out from the clock, not by counting ticks, so a late tick corrects
    // itself. With a length of 5, the tick after one second shows 4.
    scheduler.invokeRepeating(owner, "Countdown", 1.0, 1.0, [clock, &countdown, start, length] {
        if (auto* text = countdown.text()) text->text = videoCountdownText(length - (clock->now() - start));
    });
    scheduler.invoke(owner, "Finished", length, [clock, &root, &countdown, &skip, &close, shared] {
        // The repeating call has no end of its own and would go on rewriting the text while the
        // overlay lives.
        clock->cancelInvoke(root.lifetime(), "Countdown");
        if (auto* text = countdown.text()) text->text = videoCountdownText(0);
        skip.setActive(false);
        close.setActive(true);
        // Runs last, when the overlay already shows its finished state, and no node is touched
        // after it.
        if (shared->onFinished) shared->onFinished();
    });
    return root;
}

}  // namespace gr
