/*
 * Turns a comma-separated text into a list of steps and plays that list against a live table
 * screen on the virtual clock. Parsing stops at the first bad item and leaves the earlier steps in
 * the result beside the error, so a caller checks the error before running anything. The runner
 * starts each step from the state the one before it left: it acts on the HUD, the dialogs or a
 * scripted player, or simply waits. Steps with a goal go through advanceUntil, and the first goal
 * missed within its limit ends the run with a text saying what was not reached.
 */
#include "apps/ginrummy/game/table_script.h"

#include <memory>

#include "app/game.h"
#include "app/lkeys.h"
#include "apps/ginrummy/game/script_text.h"
#include "apps/ginrummy/game/table_screen.h"
#include "cards/scoring.h"
#include "platform/clock.h"
#include "table/scripted_player.h"
#include "ui/dialog.h"

namespace gr {

namespace {

// Bounds of each step on the virtual clock: far above what the table needs, so a stuck table fails the
// script instead of running forever.
constexpr double kDealLimit = 30;
constexpr double kDialogLimit = 5;
constexpr double kMatchLimit = 4 * 3600.0;  // a whole match of hands
constexpr double kResultLimit = 900;
// The refusal text in parseTableScript spells this bound out as 3600, so the two change together.
constexpr double kMaxWait = 3600;


// The box's own flag is not enough: its panel must exist and be active in the tree too, so a
// dialog without a visible panel does not count.
bool dialogShown(TableScreen& screen) {
    LumoUiFramework::Dialog* box = screen.dialogBox().messageBox();
    return box != nullptr && box->showingDialog && box->dialogPanel != nullptr &&
           box->dialogPanel->activeInHierarchy();
}

}  // namespace

TableScriptParse parseTableScript(std::string_view text) {
    TableScriptParse out;
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        const std::string_view item = script::trim(text.substr(0, comma));
        // Without the npos test the last item would loop forever: npos + 1 wraps to 0 and
        // substr(0) gives the same text again.
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        // Empty items are skipped, so "deal,,pause," gives two steps and an empty text gives none,
        // without an error.
        if (item.empty()) continue;
        TableStep step;
        if (item == "deal") {
            step.kind = TableStepKind::Deal;
        } else if (item == "dialog") {
            step.kind = TableStepKind::Dialog;
        } else if (item == "toast") {
            step.kind = TableStepKind::Toast;
        } else if (item == "pause") {
            step.kind = TableStepKind::Pause;
        } else if (item == "result") {
            step.kind = TableStepKind::Result;
        } else if (item == "match") {
            step.kind = TableStepKind::Match;
        } else if (item.starts_with("wait:")) {
            // Drops the five characters of "wait:", so "wait:2.5" hands "2.5" to the parser.
            const auto seconds = script::parseSeconds(item.substr(5), kMaxWait);
            if (!seconds) {
                out.error = "wait needs seconds from 0 to 3600: '" + std::string(item) + "'";
                return out;
            }
            step.kind = TableStepKind::Wait;
            step.seconds = *seconds;
        } else {
            out.error =
                "unknown step '" + std::string(item) + "' (deal, wait:SECONDS, dialog, toast, pause, result, match)";
            return out;
        }
        out.steps.push_back(step);
    }
    return out;
}

// The limit counts from the clock's time at the call, so each step has its own budget: called at
// 12 with a limit of 30, it gives up at 42. done() is tested before the time, so a goal already
// met costs no frame and one met on the very last frame still counts.
bool advanceUntil(VirtualClock& clock, double limitSeconds, const std::function<bool()>& done) {
    const double end = clock.sinceStart() + limitSeconds;
    while (!done()) {
        if (clock.sinceStart() >= end) return false;
        clock.step();
    }
    return true;
}

std::optional<std::string> runTableScript(TableScreen& screen, VirtualClock& clock,
                                          const std::vector<TableStep>& steps) {
    // Made by the first Result or Match step, shared with later ones and kept until the run
    // returns. Steps before that run without it.
    std::unique_ptr<ScriptedPlayer> player;
    for (const TableStep& step : steps) {
        switch (step.kind) {
            case TableStepKind::Deal:
                if (!advanceUntil(clock, kDealLimit, [&] {
                        const TablePhase p = screen.table().phase();
                        // Turns is accepted as well, so a table already past its first pick does
                        // not wait out the limit.
                        return p == TablePhase::FirstPick || p == TablePhase::Turns;
                    }))
                    return "the deal did not finish";
                // The last card's flight and the hand's glide into order.
                clock.advance(1.0);
                break;
            case TableStepKind::Wait:
                clock.advance(step.seconds);
                break;
            case TableStepKind::Dialog:
                // The question the result screen and the pause screen ask before leaving the table.
                screen.hud().QuitButtonTap();
                if (!advanceUntil(clock, kDialogLimit, [&] { return dialogShown(screen); }))
                    return "the quit question did not open";
                clock.advance(0.6);  // its fade-in
                break;
            case TableStepKind::Toast:
                // The table's own toast: the stock ran out with nobody knocking.
                screen.dialogs().showToast(deadHandToastText([&](std::string_view keyName) {
                                               // A key name that does not parse is shown as it
                                               // stands, so the toast still has a text.
                                               auto key = parseLKeys(keyName);
                                               return key ? screen.environment().game.GetLocTxt(*key)
                                                          : std::string(keyName);
                                           }),
                                           3.0);
                // Shorter than the 3.0 given to the toast, so it is still up when the step ends.
                clock.advance(0.6);
                break;
            case TableStepKind::Pause:
                screen.hud().TogglePauseScreen();
                clock.advance(1.0);  // the gameplay screen closes (0.25 s), then the pause screen slides in
                break;
            case TableStepKind::Result:
                if (!player) player = std::make_unique<ScriptedPlayer>(screen.table());
                if (!advanceUntil(clock, kResultLimit, [&] { return screen.resultPanel().settled(); }))
                    return "no hand ended with a settled result panel";
                clock.advance(0.6);
                break;
            case TableStepKind::Match:
                if (!player) player = std::make_unique<ScriptedPlayer>(screen.table());
                // Both conditions are needed: a settled panel alone may only close one hand of the
                // match, and the game-over flag alone does not say that the panel has come to
                // rest.
                if (!advanceUntil(clock, kMatchLimit,
                                  [&] { return screen.table().mIsGameOver && screen.resultPanel().settled(); }))
                    return "no seat won the match";
                clock.advance(0.6);
                break;
        }
    }
    return std::nullopt;
}

}  // namespace gr
