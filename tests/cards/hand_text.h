// Cards written as text for tests: "Ad 2d 3d", "10s", "Kh". One card object per card for the whole
// fixture, as in a real pack, so the same text always names the same object.
#pragma once

#include <cctype>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "cards/card.h"
#include "cards/meld.h"

namespace gr::test {

// "Ad" -> "a,d,", "10s" -> "10,s,", "Kh" -> "k,h,".
inline std::string codeOf(std::string_view shortName) {
    if (shortName.size() < 2) throw std::invalid_argument("card text too short");
    std::string face(shortName.substr(0, shortName.size() - 1));
    std::string suit(1, shortName.back());
    for (char& ch : face) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    for (char& ch : suit) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (face == "t") face = "10";
    return makeCardCode(face, suit);
}

class CardBox {
  public:
    Card* card(std::string_view shortName) {
        std::string code = codeOf(shortName);
        auto it = mCards.find(code);
        if (it != mCards.end()) return it->second.get();
        auto parsed = parseCardCode(code);
        if (!parsed) throw std::invalid_argument("not a card: " + std::string(shortName));
        auto made = std::make_unique<Card>(*parsed, code, &mShared);
        Card* raw = made.get();
        mCards.emplace(code, std::move(made));
        return raw;
    }

    CardList hand(std::string_view text) {
        CardList cards;
        std::istringstream in{std::string(text)};
        std::string token;
        while (in >> token) cards.push_back(card(token));
        return cards;
    }

    CardShared mShared;

  private:
    std::map<std::string, std::unique_ptr<Card>> mCards;
};

// "Ad 2d 3d" for a list of cards, for readable failure messages and comparisons.
inline std::string names(const CardList& cards) {
    std::string text;
    for (const Card* c : cards) {
        if (!text.empty()) text += ' ';
        std::string letter = c->rankLetter();
        const char* suit = "?";
        switch (c->mSymbol) {
            case CardSymbols::Diamond:
                suit = "d";
                break;
            case CardSymbols::Club:
                suit = "c";
                break;
            case CardSymbols::Heart:
                suit = "h";
                break;
            case CardSymbols::Spade:
                suit = "s";
                break;
            case CardSymbols::None:
                break;
        }
        text += letter + suit;
    }
    return text;
}

// Each meld as its card names, in meld order.
inline std::vector<std::string> meldNames(const std::vector<Meld>& melds) {
    std::vector<std::string> out;
    for (const Meld& m : melds) out.push_back(names(m.mCards));
    return out;
}

}  // namespace gr::test
