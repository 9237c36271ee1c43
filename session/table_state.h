// The table's state as the master sends it to a seat that comes back after a broken connection: the
// stock in draw order, the pile, every hand, each seat's turn flags and points, the round, whose turn and
// its time left. Read from a received call with every value checked; applied to a table in one go.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/room_service.h"
#include "table/game_scene.h"

namespace gr {

struct TableSeatState {
    int id = 0;
    std::vector<std::string> hand;
    bool knocked = false;
    bool firstPick = true;
    bool cardTaken = false;
    bool canTakeDiscard = true;
    int timeOuts = 0;
    std::vector<int> points;  // per hand of the match
};

struct TableState {
    int forActor = 0;
    int round = 0;
    std::vector<std::string> stock;  // in draw order
    std::vector<std::string> pile;   // bottom to top
    std::vector<TableSeatState> seats;
    int currentId = -1;              // whose turn (-1: none yet)
    float timeLeft = 0;
    int passCount = 0;
};

inline constexpr const char* kTableStateMethod = "onTableState";
inline constexpr const char* kSeatHandedBackMethod = "onSeatHandedBack";

// What the table shows now, for the seat `forActor`.
TableState captureTableState(const GameScene& table, int forActor);
std::vector<RoomValue> tableStateArgs(const TableState& state);
// None, with why, when the arguments are not a whole, consistent table (one pack between stock, pile and
// hands; each seat once).
std::optional<TableState> readTableState(const RemoteCall& call, std::string& why);
// Rebuilds the table's cards and flags from the state (the seats must exist on the table); false, with
// the table untouched, when a seat of the state is not at the table.
bool applyTableState(GameScene& table, const TableState& state);

}  // namespace gr
