// Feeds any sequence of moves from other seats (deck orders, draws, discards with any card text, passes,
// knocks, meld strings, departures) mixed with the local player's taps and drags and the passing of time
// into a connected two-seat table, and checks after every step that no card is in two places and the
// table never holds more cards than the pack.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/scene/scene_tree.h"
#include "table/game_scene.h"
#include "table/headless_ports.h"
#include "tests/app/test_client.h"
#include "tests/table/fake_ports.h"

namespace gr {
namespace {

// Aborts instead of using assert, so the check also works in builds with NDEBUG, and libFuzzer
// keeps the input that led to it.
void check(bool ok) {
    if (!ok) std::abort();
}

// A room seat that is not the master; every message the table sends goes nowhere.
class Session final : public test::QuietSession {
public:
    // masterActor names the other member of the table, actor 2. Case 15 flips only master, so
    // masterActor stays 2 throughout.
    Session() {
        master = false;
        masterActor = 2;
    }
};

// Reads the input as a stream of small numbers and does not own the bytes. Past the end byte()
// returns 0, so a step that starts near the end still gets all its operands; only more() tells
// that the input is used up.
struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    bool more() const { return at < size; }
    int byte() { return at < size ? data[at++] : 0; }
    // The first byte gives a length of 0 to 11 and the end of the input may cut the text short.
    // The bytes 14, 'A', 'c' give 14 % 12 = 2 and so "Ac".
    std::string text() {
        const int n = byte() % 12;
        std::string out;
        for (int i = 0; i < n && more(); ++i) out.push_back(static_cast<char>(byte()));
        return out;
    }
};

// Compares card pointers and never reads through them, so a pointer left over from an earlier deck
// is caught by the ownership check at the end without being followed.
void checkCards(GameScene& t) {
    std::vector<Card*> seen;
    for (int i = 0; i < t.numSeats(); ++i)
        for (Card* c : t.seat(i)->mCards) seen.push_back(c);
    for (Card* c : t.mDiscardPile) seen.push_back(c);
    std::set<Card*> unique(seen.begin(), seen.end());
    // A card held twice, in two hands or in a hand and the pile, is listed twice in seen but once
    // in the set.
    check(unique.size() == seen.size());
    check(seen.size() <= t.mCardsDeck.madeCards().size());
    check(t.mCardsDeck.madeCards().size() <= 52);
    for (Card* c : seen) {
        const auto& made = t.mCardsDeck.madeCards();
        check(std::any_of(made.begin(), made.end(), [c](const auto& owned) { return owned.get() == c; }));
    }
}

}  // namespace
}  // namespace gr

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace gr;
    testing::TestClient client(testing::skinsWith(GameMode::Offline, false));
    VirtualClock clock(client->scheduler, 0.05);
    SceneTree tree;
    Session session;
    SilentTableDialogs dialogs;
    HeadlessTableHud hud;
    NoTableAds ads;
    client->GameConsts.PLAY_MODE = PlayMode::Online;
    auto table = std::make_unique<GameScene>(
        TableServices{*client.context, tree.addLayer("Scene", 0), dialogs, hud, ads, nullptr});
    GameScene& t = *table;
    t.setSession(&session);
    t.initPlayers();
    t.updateJoinedPlayers({TableMember{1, true, true}, TableMember{2, false, true}}, true);
    Reader in{data, size};
    const std::vector<std::string> pack = packCodes();
    // Each pass reads at least the op byte, so the loop ends for every input.
    while (in.more()) {
        const int op = in.byte() % 16;
        // Only 1 and 2 are members, so ids 0 and 3 try messages about a seat nobody joined.
        const int id = in.byte() % 4;
        switch (op) {
            case 0: {
                std::vector<std::string> order = pack;
                // A shuffle from the back driven by the input: at i = 10 a byte of 23 swaps places
                // 9 and 3. It stays a permutation even when the bytes run out and read as 0.
                for (std::size_t i = order.size(); i > 1; --i)
                    std::swap(order[i - 1], order[static_cast<std::size_t>(in.byte()) % i]);
                // For one byte value in eight, arbitrary text replaces the first card, so orders
                // that are not a proper pack are tried too.
                if (in.byte() % 8 == 0) order[0] = in.text();
                t.updateDeck(order);
                break;
            }
            case 1:
                t.setTurn(id);
                break;
            case 2:
                t.onAddNewCardToPlayer(id, in.text(), in.byte() % 3);
                break;
            case 3: {
                const Player* p = t.seatById(id);
                std::string code = in.text();
                // Random text seldom names a card in the hand, so about half the discards take a
                // real one. The code is copied before dropACard can change the hand.
                if (p && !p->mCards.empty() && in.byte() % 2)
                    code = p->mCards[static_cast<std::size_t>(in.byte()) % p->mCards.size()]->mCardStr;
                t.dropACard(id, code, in.byte() % 2);
                break;
            }
            case 4:
                t.onPassByOppnt();
                break;
            case 5:
                t.onKnockByPlayer(id);
                break;
            case 6:
                t.onGameOver(in.text() + "*|" + in.text(), in.byte() % 2, in.byte() % 2);
                break;
            case 7:
                clock.advance(0.05 * (in.byte() % 64));
                break;
            case 8:
                t.onDeckTap();
                break;
            case 9:
                t.onCardTap(t.pileTop());
                t.onDiscardPileTap();
                break;
            case 10: {
                const auto& hand = t.seat(0)->mCards;
                if (!hand.empty()) t.onCardTap(hand[static_cast<std::size_t>(in.byte()) % hand.size()]);
                break;
            }
            case 11: {
                const auto& hand = t.seat(0)->mCards;
                if (!hand.empty())
                    t.dragCardToIndex(hand[static_cast<std::size_t>(in.byte()) % hand.size()],
                                      in.byte() % 13 - 1);
                break;
            }
            case 12:
                t.onKnock();
                t.onPass();
                break;
            case 13:
                t.onPlayerDisconnected(id);
                break;
            case 14:
                t.resetForNewRound();
                if (in.byte() % 2) t.onDeal(true);
                break;
            case 15:
                session.master = !session.master;
                t.onGameCompleted();
                break;
        }
        checkCards(t);
    }
    // The table goes first and the clock then runs on, so a routine or tween still scheduled would
    // show up if it touched the destroyed table. From here on t must not be used.
    table.reset();
    clock.advance(10);
    return 0;
}
