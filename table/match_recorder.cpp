/*
 * Turns the events of one table into a match record. A deal opens a round, later moves are added
 * to that round, and the scored event fills in its totals and points. When the table then says the
 * game is over, the record is completed and handed to the callback. scored_ tells whether the last
 * round has its points yet, and both handlers rely on it.
 */
#include "table/match_recorder.h"

namespace gr {

// A deal has no recorded form and gives nullopt. A knock keeps the order and leaves card at its
// default, the other kinds keep the card, and only a discard copies the knocked flag.
std::optional<RecordedMove> recordedMove(const TableMove& move) {
    using Kind = RecordedMove::Kind;
    RecordedMove out;
    switch (move.kind) {
        case TableMoveKind::Deal:
            return std::nullopt;
        case TableMoveKind::Upcard:
            out.kind = Kind::Upcard;
            break;
        case TableMoveKind::TakeDiscard:
            out.kind = Kind::TakeDiscard;
            break;
        case TableMoveKind::DrawStock:
            out.kind = Kind::DrawStock;
            break;
        case TableMoveKind::Pass:
            out.kind = Kind::Pass;
            break;
        case TableMoveKind::Knock:
            out.kind = Kind::Knock;
            out.order = move.order;
            break;
        case TableMoveKind::Discard:
            out.kind = Kind::Discard;
            out.knocked = move.knocked;
            break;
    }
    // The upcard belongs to no seat, so it is stored as -1.
    out.seat = move.kind == TableMoveKind::Upcard ? -1 : move.position;
    if (out.kind != Kind::Knock) out.card = move.card;
    return out;
}

MatchRecorder::MatchRecorder(GameScene& table, std::function<void(MatchRecord)> finished, WallClock wallClock)
    : table_(table), finished_(std::move(finished)), wallClock_(std::move(wallClock)) {
    moves_ = table_.onTableMove().subscribe([this](const TableMove& move) { onMove(move); });
    scores_ = table_.onRoundScored().subscribe([this] { onScored(); });
}

void MatchRecorder::onMove(const TableMove& move) {
    if (table_.isReplay()) return;
    if (move.kind == TableMoveKind::Deal) {
        // A new match starts over when the totals went back to nothing (a new game at the same table).
        if (table_.totalPoints(GameScene::YOU) == 0 && table_.totalPoints(GameScene::LEFT) == 0 && scored_)
            match_ = MatchRecord{};
        // A hand that ended without scoring (a dead hand) keeps no points.
        if (!match_.rounds.empty() && !scored_) {
            // The next hand works out its points from these totals, so they must be filled even
            // here: with 30 after hand one and a dead hand two, a total of 55 after hand three
            // gives 25 points.
            match_.rounds.back().totals = {table_.totalPoints(GameScene::YOU),
                                           table_.totalPoints(GameScene::LEFT)};
        }
        RoundRecord round;
        round.round = move.round;
        round.order = move.order;
        match_.rounds.push_back(std::move(round));
        scored_ = false;
        return;
    }
    // Moves seen before the first deal have no round to go into.
    if (match_.rounds.empty()) return;
    if (std::optional<RecordedMove> recorded = recordedMove(move))
        match_.rounds.back().moves.push_back(*recorded);
}

void MatchRecorder::onScored() {
    // A second scored event for the same hand is ignored, as is one with no round open.
    if (table_.isReplay() || match_.rounds.empty() || scored_) return;
    scored_ = true;
    RoundRecord& round = match_.rounds.back();
    for (int i = 0; i < 2; ++i) {
        const Player* seat = table_.seat(i);
        const int total = table_.totalPoints(i);
        const int before = match_.rounds.size() > 1
                               ? match_.rounds[match_.rounds.size() - 2].totals[static_cast<size_t>(i)]
                               : 0;
        round.totals[static_cast<size_t>(i)] = total;
        round.points[static_cast<size_t>(i)] = seat ? total - before : 0;
    }
    if (table_.isGameOver()) finishMatch();
}

void MatchRecorder::finishMatch() {
    ClientContext& ctx = table_.context();
    const Player* local = table_.seat(GameScene::YOU);
    const Player* other = table_.seat(GameScene::LEFT);
    match_.finishedAt = wallClock_ ? wallClock_() : 0;
    match_.mode = std::string(toString(ctx.GameConsts.PLAY_MODE));
    match_.opponent = other ? other->mName : std::string();
    const bool computer = ctx.GameConsts.PLAY_MODE == PlayMode::Offline || table_.isPlayingWithAi();
    match_.opponentLevel =
        computer ? std::string(toString(table_.computerLevel(GameScene::LEFT))) : std::string();
    match_.stake = local ? local->mBetAmount : ctx.GameConsts.PLAYER_BET_AMOUNT;
    match_.scores = {table_.totalPoints(GameScene::YOU), table_.totalPoints(GameScene::LEFT)};
    match_.won = table_.getWinner() == local;
    // The recorder is emptied before the callback runs, so current() is already blank for it and
    // the next deal starts a fresh match.
    MatchRecord done = std::move(match_);
    match_ = MatchRecord{};
    scored_ = false;
    if (finished_) finished_(std::move(done));
}

}  // namespace gr
