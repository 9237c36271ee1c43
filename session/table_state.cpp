/*
 * Turns a live table into the arguments of one call and back again. captureTableState copies the
 * scene into a plain TableState and tableStateArgs lays it out by position. On the receiving side
 * readTableState takes the same positions, refuses anything that is not a whole table, and
 * applyTableState rebuilds the scene from the result. The writer and the reader share both the
 * argument order and the seat text, so a change to seatText or tableStateArgs needs the matching
 * change in readSeat or readTableState.
 */
#include "session/table_state.h"

#include <charconv>
#include <sstream>

#include "session/game_messages.h"

namespace gr {

namespace {

// Keeps the order of the list, which matters for the pile (bottom to top). Each pointer is read,
// so the list may not hold a null card.
std::vector<std::string> codesOf(const CardList& cards) {
    std::vector<std::string> out;
    for (const Card* c : cards) out.push_back(c->mCardStr);
    return out;
}

// Empty parts are dropped, so "a  b " split at spaces gives just "a" and "b". An empty text gives
// an empty list, which is how an empty hand reads back.
std::vector<std::string> split(const std::string& text, char by) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, by))
        if (!part.empty()) parts.push_back(part);
    return parts;
}

// The whole text must be one number. from_chars stops at the first character it can't use, so the
// end is compared too: "12" and "-5" read, while "12x", "+5", an empty text and a value too large
// for int give nothing.
std::optional<int> toInt(const std::string& text) {
    int v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return v;
}

// One seat as text: "id knocked firstPick cardTaken canTakeDiscard timeOuts points,points,..|hand hand ..".
std::string seatText(const TableSeatState& s) {
    // The four flags are written as 1 or 0, so that readSeat can read the first six words alike as
    // integers.
    std::string t = std::to_string(s.id) + " " + (s.knocked ? "1" : "0") + " " + (s.firstPick ? "1" : "0") + " " +
                    (s.cardTaken ? "1" : "0") + " " + (s.canTakeDiscard ? "1" : "0") + " " +
                    std::to_string(s.timeOuts) + " ";
    for (size_t i = 0; i < s.points.size(); ++i) t += (i ? "," : "") + std::to_string(s.points[i]);
    // The "-" holds the place of an empty points list. Without it split would find six words
    // before the bar, and readSeat, which wants seven, would refuse the seat.
    t += s.points.empty() ? "-|" : "|";
    for (size_t i = 0; i < s.hand.size(); ++i) t += (i ? " " : "") + s.hand[i];
    return t;
}

// Undoes seatText and gives nothing at the first part that does not fit. For example "7 0 1 0 1 0
// 5,12|" reads as seat 7, first pick and may take the discard, no timeouts, points 5 and 12, and
// an empty hand.
std::optional<TableSeatState> readSeat(const std::string& text) {
    const auto bar = text.find('|');
    if (bar == std::string::npos) return std::nullopt;
    const auto head = split(text.substr(0, bar), ' ');
    if (head.size() != 7) return std::nullopt;
    TableSeatState s;
    std::optional<int> values[6];
    for (int i = 0; i < 6; ++i) values[i] = toInt(head[static_cast<size_t>(i)]);
    for (const auto& v : values)
        if (!v) return std::nullopt;
    s.id = *values[0];
    s.knocked = *values[1] != 0;
    s.firstPick = *values[2] != 0;
    s.cardTaken = *values[3] != 0;
    s.canTakeDiscard = *values[4] != 0;
    s.timeOuts = *values[5];
    if (head[6] != "-") {
        for (const auto& p : split(head[6], ',')) {
            auto v = toInt(p);
            // At most 64 points values are kept; a 65th makes the whole seat unreadable instead of
            // being cut off.
            if (!v || s.points.size() >= 64) return std::nullopt;
            s.points.push_back(*v);
        }
    }
    s.hand = split(text.substr(bar + 1), ' ');
    // Only the form of each code is checked here. A card held twice shows up later, when
    // readTableState looks at all the cards together.
    for (const auto& c : s.hand)
        if (!isCardCode(c)) return std::nullopt;
    return s;
}

}  // namespace

TableState captureTableState(const GameScene& table, int forActor) {
    TableState s;
    s.forActor = forActor;
    s.round = table.mRound;
    const auto& order = table.mCardsDeck.mDeck;
    // The stock is what lies from the top pointer on. With the pointer at 21 in an order of 52,
    // the last 31 codes are copied; the earlier ones are already drawn.
    for (size_t i = static_cast<size_t>(table.mCardsDeck.mDeckTopPtr); i < order.size(); ++i) s.stock.push_back(order[i]);
    s.pile = codesOf(table.mDiscardPile);
    // Seats are listed by position, and every position below numSeats() must have a player. Each
    // entry carries the player's id, because applyTableState finds the seat by id and not by its
    // place in this list.
    for (int i = 0; i < table.numSeats(); ++i) {
        const Player& p = *table.seat(i);
        s.seats.push_back(TableSeatState{p.mID, codesOf(p.mCards), p.mIsKnocked, p.mIsFirstPick, p.mIsCardTaken,
                                    p.mCanTakeDiscard, p.mTimeOutCount, p.mRoundPoints});
    }
    const Player* current = table.seat(table.currentPosition());
    s.currentId = current ? current->mID : -1;
    s.timeLeft = static_cast<float>(table.mTimerShared.waitTime);
    s.passCount = table.mPassCount;
    return s;
}

// The position of each value is the contract: readTableState takes them by index, 0 for forActor
// to 7 for passCount.
std::vector<RoomValue> tableStateArgs(const TableState& s) {
    std::vector<std::string> seats;
    for (const auto& seat : s.seats) seats.push_back(seatText(seat));
    return {s.forActor, s.round, s.stock, s.pile, seats, s.currentId, s.timeLeft, s.passCount};
}

// Every return without a state sets why first. The reads depend on the types being checked
// beforehand, since std::get throws when a value holds another type.
std::optional<TableState> readTableState(const RemoteCall& call, std::string& why) {
    // The argument types were checked against the catalogue.
    TableState s;
    s.forActor = std::get<std::int32_t>(call.args[0]);
    s.round = std::get<std::int32_t>(call.args[1]);
    s.stock = std::get<std::vector<std::string>>(call.args[2]);
    s.pile = std::get<std::vector<std::string>>(call.args[3]);
    for (const auto& text : std::get<std::vector<std::string>>(call.args[4])) {
        auto seat = readSeat(text);
        if (!seat) {
            why = "a seat of the table state does not read";
            return std::nullopt;
        }
        // Ids must differ, because applyTableState looks players up by id and would deal two hands
        // to the same player.
        for (const auto& other : s.seats)
            if (other.id == seat->id) {
                why = "a seat twice in the table state";
                return std::nullopt;
            }
        s.seats.push_back(std::move(*seat));
    }
    s.currentId = std::get<std::int32_t>(call.args[5]);
    const RoomValue& t = call.args[6];
    // The time is accepted as a float or as a whole number, so an integer 30 becomes 30.0.
    s.timeLeft = std::holds_alternative<float>(t) ? std::get<float>(t) : static_cast<float>(std::get<std::int32_t>(t));
    s.passCount = std::get<std::int32_t>(call.args[7]);
    // Stock, pile and hands are judged as one list, so a card that sits in two places is found
    // even when each place looks right by itself.
    std::vector<std::string> all = s.stock;
    all.insert(all.end(), s.pile.begin(), s.pile.end());
    for (const auto& seat : s.seats) all.insert(all.end(), seat.hand.begin(), seat.hand.end());
    if (!isOnePack(all)) {
        why = "the table state's cards are not one pack";
        return std::nullopt;
    }
    // The time test is written as a negated >= so that NaN fails it too; a plain "< 0" would be
    // false for NaN and let it through. Exactly 3600 is still accepted.
    if (s.seats.empty() || s.round < 0 || !(s.timeLeft >= 0) || s.timeLeft > 3600) {
        why = "the table state is out of range";
        return std::nullopt;
    }
    return s;
}

// The seats are compared before anything on the table changes. Equal counts and every id found
// mean the same set of seats, provided the ids in the state differ, which readTableState ensures.
// The state's forActor and timeLeft are not applied here.
bool applyTableState(GameScene& table, const TableState& s) {
    if (static_cast<int>(s.seats.size()) != table.numSeats()) return false;
    for (const auto& seat : s.seats)
        if (!table.seatById(seat.id)) return false;

    table.stopTimers();
    table.resetForNewRound();
    // One pack whose undrawn part is the stock in its order: the cards out of the stock are made first.
    std::vector<std::string> order;
    // The codes are laid in the order the loops below draw them. With two hands of ten and one
    // pile card, the first 21 draws fill the hands and the pile, and the stock begins at index 21.
    for (const auto& seat : s.seats) order.insert(order.end(), seat.hand.begin(), seat.hand.end());
    order.insert(order.end(), s.pile.begin(), s.pile.end());
    order.insert(order.end(), s.stock.begin(), s.stock.end());
    table.mCardsDeck.mDeckTopPtr = 0;
    if (!table.mCardsDeck.setDeck(order)) return false;

    for (const auto& seat : s.seats) {
        Player& p = *table.seatById(seat.id);
        // Seats are dealt in the same order as their codes were laid above; another order would
        // give players each other's cards.
        for (size_t i = 0; i < seat.hand.size(); ++i) table.dealCard(p.mSeatID, nullptr);
        p.mIsKnocked = seat.knocked;
        p.mIsFirstPick = seat.firstPick;
        p.mIsCardTaken = seat.cardTaken;
        p.mCanTakeDiscard = seat.canTakeDiscard;
        p.mTimeOutCount = seat.timeOuts;
        p.mRoundPoints = seat.points;
    }
    // The pile is drawn bottom first, so the last card drawn ends up both last in mDiscardPile and
    // in front of the other nodes.
    for (size_t i = 0; i < s.pile.size(); ++i) {
        Card* card = table.mCardsDeck.getCard();
        if (!card) break;
        card->mPlayerID = -1;
        card->mIsDeckCard = true;
        card->mIsDraggable = false;
        card->mIsPlayerCard = false;
        // Turned before applyCardLook, which picks the face or the back picture from the card's
        // own state.
        Deck::turnFaceUp(*card);
        applyCardLook(*card, table.facePrefix());
        if (Node* node = cardNode(*card)) {
            node->setParent(*table.view().mDiscardTarget, false);
            node->setPosition({0, 0});
            node->setScale({1, 1});
            node->setActive(true);
            node->setAsLastSibling();
        }
        table.mDiscardPile.push_back(card);
    }
    table.mRound = s.round;
    table.mPassCount = s.passCount;
    table.mCanTakeDiscardCard = !s.pile.empty();
    table.mIsGameOver = false;
    table.mIsMyTurn = false;
    // An id of zero or less, or one not at the table, leaves no seat on turn. mPlayerIndex takes
    // the seat's position, not the player's id.
    const Player* current = s.currentId > 0 ? table.seatById(s.currentId) : nullptr;
    table.mPlayerIndex = current ? current->mSeatID : -1;
    // The local seat counts as played by a person again, whatever these flags said before.
    if (Player* self = table.seat(GameScene::YOU)) {
        self->mIsActive = true;
        self->mIsConnected = true;
        self->mIsAI = false;
    }
    return true;
}

}  // namespace gr
