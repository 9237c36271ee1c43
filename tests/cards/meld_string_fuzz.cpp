// Feeds any bytes to the meld string reader (a peer's message) and to the card code parser, on a hand chosen
// by the first bytes, and checks the hand stays consistent: melds and deadwood partition the hand, no card
// twice, no points lost.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include "cards/card.h"
#include "cards/deck.h"
#include "cards/player.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

void checkPartition(const gr::Player& seat) {
    gr::CardList all = gr::Meld::getAllCards(seat.mMelds);
    all.insert(all.end(), seat.mDeadWoodList.begin(), seat.mDeadWoodList.end());
    gr::CardList hand = seat.mCards;
    std::sort(all.begin(), all.end());
    std::sort(hand.begin(), hand.end());
    check(all == hand);
    check(std::adjacent_find(hand.begin(), hand.end()) == hand.end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    // First byte: hand size (0-12); then that many bytes pick cards of the pack.
    std::size_t handSize = data[0] % 13;
    if (size < 1 + handSize) return 0;
    std::vector<std::string> pack = gr::packCodes();
    std::vector<std::unique_ptr<gr::Card>> cards;
    for (const std::string& code : pack)
        cards.push_back(std::make_unique<gr::Card>(*gr::parseCardCode(code), code));

    gr::Player seat;
    for (std::size_t i = 0; i < handSize; ++i) {
        gr::Card* card = cards[data[1 + i] % cards.size()].get();
        if (std::find(seat.mCards.begin(), seat.mCards.end(), card) == seat.mCards.end())
            seat.addCard(card, 1);
    }
    const int handPoints = seat.getCardSum();
    std::string_view text(reinterpret_cast<const char*>(data + 1 + handSize), size - 1 - handSize);

    seat.updateMelds(text, true);
    checkPartition(seat);
    check(gr::Player::getCardSum(gr::Meld::getAllCards(seat.mMelds)) +
              gr::Player::getCardSum(seat.mDeadWoodList) ==
          handPoints);
    for (const gr::Meld& meld : seat.mMelds) check(meld.getCardCount() >= 3);

    // What we write back is read to the same partition of the same cards.
    gr::Player again;
    again.mCards = seat.mCards;
    again.updateMelds(seat.getMeldstr(), false);
    checkPartition(again);
    check(again.mMelds.size() >= seat.mMelds.size());

    // Card codes inside the text never crash the parser, and what parses names a real card or the blank.
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t star = text.find('*', start);
        std::string_view piece =
            text.substr(start, star == std::string_view::npos ? text.size() - start : star - start);
        if (auto code = gr::parseCardCode(piece))
            check(code->faceValue == -5 || (code->faceValue >= 1 && code->faceValue <= 13));
        if (star == std::string_view::npos) break;
        start = star + 1;
    }
    return 0;
}
