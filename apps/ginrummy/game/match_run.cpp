#include "apps/ginrummy/game/match_run.h"

#include <memory>

#include "apps/ginrummy/game/menu_script.h"
#include "apps/ginrummy/game/table_screen.h"
#include "apps/ginrummy/game/table_script.h"
#include "table/result_panel.h"
#include "table/scripted_player.h"

namespace gr {

namespace {
// Far more virtual time than a match needs, so a stuck table is reported instead of run on.
constexpr double kMatchLimit = 4 * 3600.0;
constexpr double kStartLimit = 60.0;
constexpr int kTopUpCoins = 1000;
}  // namespace

std::optional<std::string> playMatchesFromMenu(const MatchRunHost& host, int matches,
                                               const std::function<void(int)>& afterMatch) {
    const MenuScriptParse play = parseMenuScript("tap:PlayOfflineButton");
    const MenuScriptRun run =
        runMenuScript({.scenes = host.scenes, .tree = host.tree, .clock = host.clock}, play.steps);
    if (run.error) return "the menu's offline play: " + *run.error;
    std::unique_ptr<ScriptedPlayer> player;
    const GameScene* playing = nullptr;
    const auto tableShown = [&] {
        TableScreen* screen = host.scenes.table();
        if (screen == nullptr) return false;
        const TablePhase phase = screen->table().phase();
        return phase == TablePhase::FirstPick || phase == TablePhase::Turns;
    };
    for (int match = 1; match <= matches; ++match) {
        if (!advanceUntil(host.clock, kStartLimit, tableShown))
            return "match " + std::to_string(match) + " did not start";
        // A losing run keeps enough for the next stake, so the result screen offers the new game.
        if (host.context.PlayerProfile.totalCoins() < kTopUpCoins)
            host.context.PlayerPreference.setCoins(kTopUpCoins);
        TableScreen& screen = *host.scenes.table();
        // Each new game builds a fresh table: the player follows it.
        if (playing != &screen.table()) {
            player.reset();
            player = std::make_unique<ScriptedPlayer>(screen.table());
            playing = &screen.table();
        }
        UIGameOverPanel& panel = screen.resultPanel();
        if (!advanceUntil(host.clock, kMatchLimit, [&] {
                return panel.settled() && panel.mNewGameBtn != nullptr &&
                       panel.mNewGameBtn->activeInHierarchy();
            }))
            return "match " + std::to_string(match) + " did not end";
        if (afterMatch) afterMatch(match);
        if (match == matches) break;
        if (host.context.PlayerProfile.totalCoins() < kTopUpCoins)
            host.context.PlayerPreference.setCoins(kTopUpCoins);
        // The new game button, through the pointer.
        const Vec2 at = panel.mNewGameBtn->localToWorld({0, 0});
        player.reset();
        playing = nullptr;
        host.tree.pointerDown(at);
        host.tree.pointerUp(at);
    }
    return std::nullopt;
}

}  // namespace gr
