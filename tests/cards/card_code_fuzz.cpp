// Feeds any bytes to the card code parser and, split at blanks, to a received deck order: nothing crashes, a
// parsed code names a card, and a refused order leaves the deck as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "cards/card.h"
#include "cards/deck.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto code = gr::parseCardCode(text)) {
        check(code->symbol != gr::CardSymbols::None);
        check(code->faceValue == -5 || (code->faceValue >= 1 && code->faceValue <= 13));
        check(code->value == (code->faceValue > 10 ? 10 : code->faceValue));
        gr::Card card(*code, std::string(text));
        check(!card.toString().empty());
    }

    std::vector<std::string> order;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t blank = text.find(' ', start);
        if (blank == std::string_view::npos) blank = text.size();
        order.emplace_back(text.substr(start, blank - start));
        start = blank + 1;
    }
    gr::Deck deck([](int lo, int) { return lo; });
    deck.createDeck();
    deck.getCard();
    const std::vector<std::string> before = deck.mDeck;
    bool accepted = deck.setDeck(order);
    check(accepted ? deck.mDeck == order : deck.mDeck == before);
    check(deck.mDeckTopPtr == 1);
    while (gr::Card* card = deck.getCard()) check(gr::parseCardCode(card->mCardStr).has_value());
    return 0;
}
