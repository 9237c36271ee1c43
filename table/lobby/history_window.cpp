/*
 * Lists the stored matches, shows the hands of the chosen one and replays a hand on a GameScene
 * built inside the window. build creates the nodes once, with fixed sets of row and hand buttons
 * that are later switched on and off. Refresh refills matches_, chooses the first row and lets
 * showHands bring the buttons into line. OpenReplay creates the table, its result panel and the
 * RoundReplay, NextMove steps it, and updateStatus shows how far it is. CloseReplay takes all that
 * down again, before another replay, on a refresh and when the window is disabled.
 */
#include "table/lobby/history_window.h"

#include <ctime>
#include <string>

#include "platform/scene/text_markup.h"
#include "table/headless_ports.h"
#include "table/hud/layout_nodes.h"
#include "ui/menu/table_settings.h"
#include "ui/ui_button.h"
#include "ui/ui_localized_text.h"
#include "ui/ui_window.h"

namespace gr {

namespace Styles = LumoUiFramework::Styles;

namespace {

constexpr Vec2 kWindowSize{1120, 640};

// "2026-12-25 14:02" in UTC: the same on every device of the player.
std::string dateText(std::int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm parts{};
    // The conversion fails when the year does not fit the tm field; the row then shows "-" for its
    // date.
    if (gmtime_r(&t, &parts) == nullptr) return "-";
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &parts);
    return text;
}

}  // namespace

// The header only declares this type, so the constructor and destructor must stay in this file,
// where unique_ptr sees the whole of it. One set serves all the replays of a window.
struct MatchHistoryWindow::ReplayPorts {
    SilentTableDialogs dialogs;
    HeadlessTableHud hud;
    NoTableAds ads;
};

MatchHistoryWindow::MatchHistoryWindow(ClientContext& context, LumoUiFramework::UIEnvironment& env,
                                       const LumoUiFramework::UIData& styles)
    : ctx_(context), env_(env), styles_(styles), ports_(std::make_unique<ReplayPorts>()) {}

MatchHistoryWindow::~MatchHistoryWindow() {
    // The replay and the panel were built on *replayTable_, so the table goes after them. ports_
    // is a member and outlives this body, so what the table was given is still there while it is
    // destroyed.
    replay_.reset();
    replayPanel_.reset();
    replayTable_.reset();
}

void MatchHistoryWindow::onAttach() {
    // Refresh indexes rows_ and hands_ and uses emptyText_ without a null check, so the nodes must
    // exist before the window is first enabled.
    build();
}

void MatchHistoryWindow::build() {
    Node& w = node();
    Localization& loc = env_.localization;
    Node& title = layout::text(env_, styles_, w, "Title", Styles::TitleText, {0, 280}, {900, 60});
    followWords(title, loc, [&loc] { return loc.text(kMatchHistoryKey); });
    // The centres run 200, 116, 32, -52, -136: a step of 84 with a height of 72 leaves 12 between
    // rows. The tap passes the row's index, not a match, so a button stays right whatever a
    // refresh lists in it.
    for (int i = 0; i < kRows; ++i) {
        Node& row = layout::button(env_, styles_, w, "MatchRow" + std::to_string(i), Styles::BlueButton,
                                   {0, 200.0f - 84.0f * static_cast<float>(i)}, {1000, 72},
                                   [this, i] { SelectMatch(i); });
        rows_.push_back(&row);
    }
    // The centres run from -441 to 441 in steps of 126, so eight buttons of width 116 lie evenly
    // about the middle with 10 between them. Another kHands needs another start and step.
    for (int i = 0; i < kHands; ++i) {
        Node& hand = layout::button(env_, styles_, w, "HandButton" + std::to_string(i), Styles::GreenButton,
                                    {-441.0f + 126.0f * static_cast<float>(i), -232}, {116, 72},
                                    [this, i] { OpenReplay(i); });
        hands_.push_back(&hand);
    }
    handsCaption_ = &layout::text(env_, styles_, w, "HandsCaption", Styles::SmallText, {0, -172}, {900, 40});
    followWords(*handsCaption_, loc, [&loc] { return loc.text(kReplayKey); });
    emptyText_ = &layout::text(env_, styles_, w, "EmptyText", Styles::BodyText, {0, 40}, {900, 60});
    followWords(*emptyText_, loc, [this, &loc] {
        return loc.text(unreadable_ > 0 && matches_.empty() ? kHistoryDamagedKey : kNoMatchesKey);
    });

    // The replay covers the whole canvas: the table under its own root at the canvas origin, a bar above.
    replayView_ = &w.createChild("ReplayView");
    replayView_->setSize({1280, 720});
    Node& shade = replayView_->createChild("Backdrop");
    shade.setSize({1280, 720});
    shade.setContent(RectangleContent{Color::rgb(0x0B3D1E), 0});
    shade.setRaycastTarget(true);  // the list below takes no taps while a hand replays
    replayTableRoot_ = &replayView_->createChild("ReplayTable");
    // Half of 1280 by 720, so positions under this root count from a corner of the view instead of
    // its centre.
    replayTableRoot_->setPosition({-640, -360});
    // The result has a root of its own beside the table's, so updateStatus can hide it while the
    // table stays visible.
    replayPanelRoot_ = &replayView_->createChild("ReplayResult");
    replayPanelRoot_->setPosition({-640, -360});
    Node& next = layout::button(env_, styles_, *replayView_, "NextMoveButton", Styles::GreenButton,
                                {400, 300}, {260, 72}, [this] { NextMove(); });
    if (Node* label = next.find("Label")) followWords(*label, loc, [&loc] { return loc.text(kNextMoveKey); });
    layout::button(env_, styles_, *replayView_, "CloseReplayButton", Styles::CloseButton, {600, 310},
                   {64, 64}, [this] { CloseReplay(); });
    replayStatus_ =
        &layout::text(env_, styles_, *replayView_, "ReplayStatus", Styles::BodyText, {-380, -330}, {500, 50});
    replayView_->setActive(false);
}

std::string MatchHistoryWindow::rowText(const MatchRecord& match) const {
    const Localization& loc = env_.localization;
    std::string opponent = escapeMarkup(match.opponent);
    if (!match.opponentLevel.empty()) {
        // A level text that cannot be parsed is left out and the name stands alone. The parsed
        // value is the index into kLevelNameKeys, so that table must keep the order of the levels.
        if (auto level = parseComputerLevel(match.opponentLevel))
            opponent += " (" + loc.text(kLevelNameKeys[static_cast<size_t>(*level)]) + ")";
    }
    return dateText(match.finishedAt) + "   " + opponent + "   " +
           ctx_.Game.GetLocTxt(match.won ? LKeys::YOUWON : LKeys::YOULOST) + " " +
           std::to_string(match.scores[0]) + " - " + std::to_string(match.scores[1]) + "   " +
           ctx_.Game.GetLocTxt(LKeys::BET) + " " + std::to_string(match.stake);
}

void MatchHistoryWindow::Refresh() {
    // The replay goes first because it was opened from an entry of matches_, which is about to be
    // replaced.
    CloseReplay();
    matches_.clear();
    unreadable_ = 0;
    // Without a history the list stays empty, just as for a player with no matches.
    if (MatchHistory* history = ctx_.matchHistory) {
        matches_ = history->matches();
        unreadable_ = history->unreadable();
    }
    // Keeps the front of the list: seven matches become the first five. The test matters, since
    // resize on a shorter list would add blank records.
    if (matches_.size() > static_cast<size_t>(kRows)) matches_.resize(kRows);
    for (int i = 0; i < kRows; ++i) {
        Node* row = rows_[static_cast<size_t>(i)];
        const bool used = static_cast<size_t>(i) < matches_.size();
        row->setActive(used);
        if (used) layout::setLabel(*row, rowText(matches_[static_cast<size_t>(i)]));
    }
    // The words come from the function given in build, which reads matches_ and unreadable_, so
    // they are worked out again now that both have changed.
    if (auto* words = emptyText_->getComponent<UILocalizedText>()) words->OnLanguageChange();
    emptyText_->setActive(matches_.empty() || unreadable_ > 0);
    if (!matches_.empty()) emptyText_->setPosition({0, 200.0f - 84.0f * static_cast<float>(matches_.size())});
    // -1 stands for no choice; showHands and OpenReplay test for it before they index matches_.
    chosen_ = matches_.empty() ? -1 : 0;
    showHands();
}

void MatchHistoryWindow::SelectMatch(int row) {
    if (row < 0 || static_cast<size_t>(row) >= matches_.size()) return;
    chosen_ = row;
    showHands();
}

void MatchHistoryWindow::showHands() {
    // A match of three rounds shows #1 to #3 and hides the other five buttons. The labels count
    // from 1, the index given to OpenReplay from 0.
    const size_t count = chosen_ < 0 ? 0 : matches_[static_cast<size_t>(chosen_)].rounds.size();
    handsCaption_->setActive(count > 0);
    for (int i = 0; i < kHands; ++i) {
        Node* hand = hands_[static_cast<size_t>(i)];
        const bool used = static_cast<size_t>(i) < count;
        hand->setActive(used);
        if (used) layout::setLabel(*hand, "#" + std::to_string(i + 1));
    }
    // Every row is coloured again, so the mark leaves the row chosen before; with chosen_ at -1
    // none is marked.
    for (int i = 0; i < kRows; ++i)
        rows_[static_cast<size_t>(i)]->setColor(i == chosen_ ? Color::rgb(0xFFE9A6) : Color::white());
}

void MatchHistoryWindow::OpenReplay(int hand) {
    if (chosen_ < 0) return;
    const MatchRecord& match = matches_[static_cast<size_t>(chosen_)];
    if (hand < 0 || static_cast<size_t>(hand) >= match.rounds.size()) return;
    // Clears a running replay and its nodes before the same roots are filled again. The match
    // reference stays valid, since CloseReplay does not touch matches_.
    CloseReplay();
    replayView_->setActive(true);
    // The replayed hand is dealt as an offline hand; the lobby sets the mode again for the next table.
    ctx_.GameConsts.PLAY_MODE = PlayMode::Offline;
    // The table comes first because the panel and the replay both take it. The panel is handed to
    // the table before start() deals, so it is in place by the time the hand is scored.
    replayTable_ = std::make_unique<GameScene>(
        TableServices{ctx_, *replayTableRoot_, ports_->dialogs, ports_->hud, ports_->ads, nullptr});
    replayPanel_ = std::make_unique<UIGameOverPanel>(*replayTable_, *replayPanelRoot_);
    replayTable_->setResultPanel(replayPanel_.get());
    replay_ = std::make_unique<RoundReplay>(*replayTable_, match.rounds[static_cast<size_t>(hand)]);
    scored_ = replayTable_->onRoundScored().subscribe([this] { updateStatus(); });
    // After a failed start the view stays open with its status line, and the close button leads
    // back to the list.
    if (!replay_->start()) {
        ctx_.Game.Log("Replay: the recorded hand cannot be dealt", LogType::Warning);
    } else if (Player* other = replayTable_->seat(GameScene::LEFT); other && !match.opponent.empty()) {
        // The opponent as recorded, not the name a fresh offline table draws.
        other->mName = match.opponent;
        replayTable_->profile(GameScene::LEFT).setName(match.opponent);
    }
    updateStatus();
    // The table can change between taps, so the status and the result panel's visibility are
    // brought up to date on every update, not just after NextMove.
    statusUpdates_ =
        ctx_.scheduler.onUpdate(lifetime(), UpdateOrder::Late, [this](double) { updateStatus(); });
}

void MatchHistoryWindow::NextMove() {
    if (replay_) replay_->step();
    updateStatus();
}

void MatchHistoryWindow::updateStatus() {
    // Covers a tap or an update that comes while no replay is open.
    if (!replay_ || !replayStatus_) return;
    // The result panel shows once the hand has ended, as at the table.
    if (replayPanelRoot_ && replayTable_)
        replayPanelRoot_->setActive(replayTable_->phase() == TablePhase::RoundOver);
    const RoundRecord& round = replay_->round();
    // For round 2 with 12 of 30 moves played the line ends in "2:  12 / 30". The recorded points
    // are added once the replay is done, so they do not give the result away.
    std::string text = ctx_.Game.GetLocTxt(LKeys::ROUND) + " " + std::to_string(round.round) + ":  " +
                       std::to_string(replay_->played()) + " / " + std::to_string(replay_->total());
    if (replay_->done())
        text += "   " + ctx_.Game.GetLocTxt(LKeys::YOU) + " " + std::to_string(round.points[0]) + " - " +
                std::to_string(round.points[1]);
    layout::setText(replayStatus_, text);
}

void MatchHistoryWindow::CloseReplay() {
    // The subscriptions go first so that no updateStatus runs on a half-removed replay. Then come
    // the objects, users before the table, and last the nodes they worked on. The null checks
    // allow a call before build or with nothing open.
    statusUpdates_.reset();
    scored_.reset();
    replay_.reset();
    replayPanel_.reset();
    replayTable_.reset();
    if (replayTableRoot_) replayTableRoot_->destroyChildren();
    if (replayPanelRoot_) replayPanelRoot_->destroyChildren();
    if (replayView_) replayView_->setActive(false);
}

MatchHistoryWindow& buildHistoryWindow(Node& windowsParent, LumoUiFramework::UIController& menu,
                                       ClientContext& context, LumoUiFramework::UIEnvironment& env,
                                       const LumoUiFramework::UIData& styles) {
    auto& window = menu.createWindow(windowsParent, UIWindows::MatchHistoryWindow, kWindowSize);
    window.node().setContent(PictureContent{"ui/window", {}, Color::white()});
    // Works out to {520, 280}: the centre lies 40 inside the corner, which leaves 8 between the
    // button of 64 and both edges.
    layout::button(env, styles, window.node(), "CloseButton", Styles::CloseButton,
                   {kWindowSize.x / 2 - 40, kWindowSize.y / 2 - 40}, {64, 64},
                   [&menu] { menu.HideWindow(UIWindows::MatchHistoryWindow); });
    return window.node().addComponent<MatchHistoryWindow>(context, env, styles);
}

}  // namespace gr
