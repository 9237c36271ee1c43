// Feeds any sequence of calls from the non-master seat of a two-seat room (any method of the catalogue or
// none, any argument list of any types, any card text) into the master's session, with time passing between
// them, and checks that the master's table never holds a card twice or more cards than the pack.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "session/game_messages.h"
#include "tests/session/online_fixture.h"

namespace gr {
namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    bool more() const { return at < size; }
    std::uint8_t byte() { return at < size ? data[at++] : 0; }
    std::string text() {
        const std::size_t n = byte() % 12;
        std::string out;
        for (std::size_t i = 0; i < n; ++i) out.push_back(static_cast<char>(byte()));
        return out;
    }
};

RoomValue value(Reader& in, test::OnlineSeat& master) {
    switch (in.byte() % 7) {
        case 0: return static_cast<std::int32_t>(static_cast<std::int8_t>(in.byte()));
        case 1: return (in.byte() & 1) != 0;
        case 2: return static_cast<float>(in.byte()) / 4.0f;
        case 3: return in.text();
        case 4: return protocol::Seat{in.byte() % 4};
        case 5: {
            std::vector<std::string> order = master.table->getShuffledDeck();
            if (!order.empty() && (in.byte() & 1)) order.pop_back();
            return order;
        }
        default: {
            const Player* p = master.table->seat(in.byte() % 2);
            return p && !p->mCards.empty() ? p->mCards[in.byte() % p->mCards.size()]->mCardStr : std::string("a,d,");
        }
    }
}

void checkCards(GameScene& table) {
    std::set<const Card*> seen;
    for (int i = 0; i < table.numSeats(); ++i)
        for (const Card* c : table.seat(i)->mCards) check(seen.insert(c).second);
    for (const Card* c : table.mDiscardPile) check(seen.insert(c).second);
    check(seen.size() <= 52);
}

}  // namespace
}  // namespace gr

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace gr;
    test::OnlineTable t;
    test::SeatOptions idle = test::online(2);
    idle.play = false;
    test::OnlineSeat& a = t.add("A", idle);
    test::OnlineSeat& b = t.add("B", idle);
    if (!t.startAndDeal()) std::abort();
    const auto methods = allMessages();
    Reader in{data, size};
    for (int step = 0; step < 64 && in.more(); ++step) {
        const std::uint8_t pick = in.byte();
        std::string method = pick < 240 ? std::string(methods[pick % methods.size()].method) : in.text();
        std::vector<RoomValue> args;
        const int n = in.byte() % 6;
        for (int i = 0; i < n; ++i) args.push_back(value(in, a));
        b.rooms->sendCall(method, std::move(args), (in.byte() & 1) ? RoomTarget::Others : RoomTarget::Master);
        t.advance(static_cast<double>(in.byte() % 8) / 4.0);
        checkCards(*a.table);
    }
    return 0;
}
