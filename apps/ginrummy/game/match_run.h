// Whole offline matches played from the main menu on the virtual clock, as a player would go through them:
// the menu's offline play, the scripted player on the local seat of each table, the result screen's new
// game button for every match after the first. For the whole-run checks and the bench's memory figures.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/context.h"
#include "apps/ginrummy/game/scene_switcher.h"
#include "platform/clock.h"
#include "platform/scene/scene_tree.h"

namespace gr {

struct MatchRunHost {
    ClientContext& context;
    SceneSwitcher& scenes;
    SceneTree& tree;
    VirtualClock& clock;
};

// From the main menu, plays `matches` whole matches; `afterMatch(n)` runs when match n has ended and its
// result screen settled. The balance is topped up at each match's start, so a losing run goes on. Returns
// what went wrong, or nothing.
std::optional<std::string> playMatchesFromMenu(const MatchRunHost& host, int matches,
                                               const std::function<void(int match)>& afterMatch = {});

}  // namespace gr
