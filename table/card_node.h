// The picture of one card object on the scene tree, hung on the card through the rules core's view seam, and
// the card movements the table times: moves, scaling, the -720 degree spin of a discard and the turn over
// about the vertical axis (to 90 degrees in 0.2 s, face shown, back to 0 in 0.4 s).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "cards/card.h"
#include "platform/scene/node.h"
#include "platform/scheduler.h"
#include "ui/art/card_art.h"

namespace gr {

inline constexpr Vec2 kCardSize{90, 126};
// The glow ("card/glow") round a card of kCardSize: its picture is the card with a margin on every side, so
// drawn at this size its clear middle is the card itself.
inline constexpr Vec2 kCardGlowSize{kCardSize.x * (kCardWidth + 2 * kGlowMargin) / kCardWidth,
                                    kCardSize.y*(kCardHeight + 2 * kGlowMargin) / kCardHeight};
inline constexpr const char* kCardBackPicture = "card/back";

// Owns nothing but destroys its node with the card; the node itself lives in the table's tree.
class CardNodeView final : public CardView {
public:
    explicit CardNodeView(Node& node) : node_(&node), watch_(node.lifetime().watch()) {}
    ~CardNodeView() override {
        if (watch_.alive()) node_->destroy();
    }
    Node* node() const { return watch_.alive() ? node_ : nullptr; }

    TweenHandle move, scale, spin, turn;

private:
    Node* node_;
    LifetimeWatch watch_;
};

// The node of a card, or nullptr when it has none (never made, or already destroyed).
Node* cardNode(const Card& card);
CardNodeView* cardView(const Card& card);
// The face picture in the deck style named by facePrefix ("card/" the plain deck; see the art's prefixes).
std::string cardFacePicture(const Card& card, std::string_view facePrefix = "card/");
// Copies the card's face side and tint onto its node.
void applyCardLook(const Card& card, std::string_view facePrefix = "card/");

class CardMotion {
public:
    static constexpr double kFlipUp = 0.2;
    static constexpr double kFlipDown = 0.4;

    explicit CardMotion(Scheduler& scheduler) : scheduler_(scheduler) {}
    // Every duration is multiplied by pace (1 as timed, 0.5 twice as fast).
    void setPace(double pace) { pace_ = pace; }
    double pace() const { return pace_; }
    // The face style a turned card shows (the table's deck style).
    void setFacePrefix(std::string prefix) { facePrefix_ = std::move(prefix); }

    // Moves the card's node to `to` (local units of its parent) in `duration`; a new move replaces the last.
    void moveTo(Card& card, Vec2 to, double duration, std::function<void()> done = {},
                Ease ease = Ease::OutCubic);
    // Puts it there at once, cancelling a move in progress (done does not run for the cancelled one).
    void place(Card& card, Vec2 to);
    // Ends a move in progress at once: the card jumps to where it was going and its done runs.
    void finishMove(Card& card);
    void scaleTo(Card& card, float scale, double duration);
    void spinTo(Card& card, float degrees, double duration);
    // The turn over: the face is shown at the edge-on point.
    void flip(Card& card, std::function<void()> done = {});

private:
    Scheduler& scheduler_;
    double pace_ = 1.0;
    std::string facePrefix_ = "card/";
};

}  // namespace gr
