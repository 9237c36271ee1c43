// Scripted starts of the table on the virtual clock, for screenshots, their checks and the bench: a list of
// steps such as "deal,dialog" or "deal,play,result" run one after the other, each waiting (with a bound)
// until the table shows what it names.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gr {

class TableScreen;
class VirtualClock;

enum class TableStepKind {
    Deal,    // the cards are dealt and the first pick has begun
    Wait,    // seconds of play
    Dialog,  // the quit question is open
    Toast,   // a toast is showing
    Pause,   // the pause screen is up
    Result,  // the local seat is played by script until the result panel has settled
    Match,   // the local seat is played by script until a seat has won the match (it goes into the history)
};

struct TableStep {
    TableStepKind kind = TableStepKind::Deal;
    double seconds = 0;  // Wait: how long
};

struct TableScriptParse {
    std::vector<TableStep> steps;
    std::string error;  // names the step at fault when the text is refused
    bool ok() const { return error.empty(); }
};

// "deal,wait:2.5,dialog": steps separated by commas, blanks ignored; wait takes 0 to 3600 seconds.
TableScriptParse parseTableScript(std::string_view text);

// Runs the steps on the clock of the table's client; nothing when all were reached, else what was not.
std::optional<std::string> runTableScript(TableScreen& screen, VirtualClock& clock,
                                          const std::vector<TableStep>& steps);

// Runs frames until done() or the virtual time limit; true when done() was reached.
bool advanceUntil(VirtualClock& clock, double limitSeconds, const std::function<bool()>& done);

}  // namespace gr
