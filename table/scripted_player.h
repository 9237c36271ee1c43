// A scripted local player: plays seat 0 of a table through the same inputs a person uses (taps on the
// pile's card, the stock, hand cards and the pile; whole drags to arrange the hand; the pass and knock
// buttons), choosing its moves from the hint and the exact arrangement. Tests and the bench use it to play
// whole matches on the virtual clock. It acts at most once per think time and only on the local turn.
#pragma once

#include <functional>

#include "platform/event.h"
#include "platform/geometry.h"
#include "platform/lifetime.h"

namespace gr {

class Card;
class GameScene;
class Node;

struct ScriptedPlayerOptions {
    double thinkTime = 0.5;  // seconds from the start of the turn, and between two actions
    bool arrange = true;     // arrange the hand before throwing (otherwise the hand stays as dealt)
    bool knock = true;       // knock whenever the knock button is offered
    // Taps go through the scene tree's pointer input at the place of the node on screen (the visible left
    // part of a hand card, which the next card covers on its right), as a finger's would; otherwise the
    // table's tap handlers are called directly. Arranging always uses the table's whole drags.
    bool pointerTaps = false;
};

class ScriptedPlayer {
public:
    // Starts playing at once: it watches the table every frame of the table's scheduler. The table must
    // outlive the player or the player stops by itself when the table's lifetime ends.
    explicit ScriptedPlayer(GameScene& table, ScriptedPlayerOptions options = {});
    ScriptedPlayer(const ScriptedPlayer&) = delete;
    ScriptedPlayer& operator=(const ScriptedPlayer&) = delete;

    // What it did, for tests and the bench.
    struct Counts {
        int passes = 0, upcardsTaken = 0, stockDraws = 0, discards = 0, knocks = 0, drags = 0;
        int missedTaps = 0;  // pointer taps whose place showed another node; the handler was called instead
    };
    const Counts& counts() const { return counts_; }
    // One decision now, regardless of the think time; false when it is not the local player's move.
    bool act();

private:
    void onFrame(double dt);
    void take(Card* top);
    void throwOrKnock();
    // A tap on node at its local point, by pointer or directly (direct is also the fallback of a miss).
    void tap(Node* node, Vec2 local, const std::function<void()>& direct);

    GameScene& table_;
    LifetimeWatch tableWatch_;
    ScriptedPlayerOptions options_;
    Counts counts_;
    double idle_ = 0;
    Subscription update_;
    Lifetime lifetime_;
};

}  // namespace gr
