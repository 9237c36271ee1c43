// Feeds any arguments to the reader of a master's table state: it answers a state or a refusal, and a
// state it accepts holds each card of one pack exactly once.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "session/table_state.h"

namespace {

// Past the end of the input next() answers 0 and the loops stop, so input of any length, even
// none, decodes to a complete set of arguments. A count larger than the bytes left just gives a
// shorter text or list.
struct Input {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    std::uint8_t next() { return at < size ? data[at++] : 0; }
    std::string text() {
        const std::size_t n = next() % 48;
        std::string s;
        for (std::size_t i = 0; i < n && at < size; ++i) s.push_back(static_cast<char>(next()));
        return s;
    }
    std::vector<std::string> list() {
        // Up to 59 entries, so a list can hold more than the 52 cards of a pack.
        const std::size_t n = next() % 60;
        std::vector<std::string> l;
        for (std::size_t i = 0; i < n && at < size; ++i) l.push_back(text());
        return l;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in{data, size};
    gr::RemoteCall call;
    call.method = gr::kTableStateMethod;
    // A braced list is evaluated from left to right, so the bytes go to the arguments in a fixed
    // order and a failing input can be replayed.
    call.args = {static_cast<std::int32_t>(in.next()), static_cast<std::int32_t>(in.next()), in.list(), in.list(),
                 in.list(), static_cast<std::int32_t>(in.next()), static_cast<float>(in.next()) / 3.0f,
                 static_cast<std::int32_t>(in.next())};
    std::string why;
    auto state = gr::readTableState(call, why);
    if (!state) {
        if (why.empty()) std::abort();
        return 0;
    }
    // The set drops repeats and the count keeps them, so both must be 52. With one card missing
    // and another there twice the count is still 52, but the set has 51.
    std::set<std::string> seen(state->stock.begin(), state->stock.end());
    seen.insert(state->pile.begin(), state->pile.end());
    std::size_t count = state->stock.size() + state->pile.size();
    for (const auto& seat : state->seats) {
        seen.insert(seat.hand.begin(), seat.hand.end());
        count += seat.hand.size();
    }
    if (seen.size() != 52 || count != 52) std::abort();
    return 0;
}
