// The game messages: sending by target group (the sender's own copy of All, of Master-by-the-master and of
// a call to itself runs at once, inside the send), and receiving: every call is checked against the
// catalogue, its sender and, for a move, the table's state before the session acts on it.
#include <cmath>

#include "session/game_messages.h"
#include "session/photon_manager.h"
#include "platform/scene/text_markup.h"
#include "session/table_state.h"

namespace gr {

namespace {
// std::get throws std::bad_variant_access when the slot holds another type, so receive runs
// checkArguments before any of these readers is reached.
int intArg(const RemoteCall& call, size_t i) {
    return std::get<std::int32_t>(call.args[i]);
}
// An int or seat argument as an actor number.
int actorArg(const RemoteCall& call, size_t i) {
    // get_if gives null on a mismatch instead of throwing, which is what lets a seat and a plain
    // int share this reader.
    if (const auto* seat = std::get_if<protocol::Seat>(&call.args[i])) return seat->actor;
    return std::get<std::int32_t>(call.args[i]);
}
// The wire may carry a whole-number float as an int.
float floatArg(const RemoteCall& call, size_t i) {
    if (const auto* f = std::get_if<float>(&call.args[i])) return *f;
    return static_cast<float>(std::get<std::int32_t>(call.args[i]));
}
bool boolArg(const RemoteCall& call, size_t i) {
    return std::get<bool>(call.args[i]);
}
// Returns a reference into the call's own arguments, valid only as long as the call is.
const std::string& textArg(const RemoteCall& call, size_t i) {
    return std::get<std::string>(call.args[i]);
}
const std::vector<std::string>& listArg(const RemoteCall& call, size_t i) {
    return std::get<std::vector<std::string>>(call.args[i]);
}
}  // namespace

// Outside a room this does nothing, so senders that make no connection check of their own, such as
// onCardDiscardedByPlayer, can call it at any time.
void PhotonManager::rpc(const char* method, std::vector<RoomValue> args, Target target, int actor) {
    if (!link_.inRoom()) return;
    // Raised before sendCall for two reasons: the arguments are moved away on the next line, and
    // this seat's own copy of the call may run inside the send, so listeners hear of the send
    // before its effects.
    sentEvent_.raise(method, args, target, actor);
    link_.sendCall(method, std::move(args), target, actor);
}

void PhotonManager::drop(int sender, const RemoteCall& call, const std::string& why) {
    ++droppedCalls_;
    // One line per kind of fault and sender: a seat that floods the table does not flood the log.
    const std::string key = std::to_string(sender) + " " + call.method + " " + why;
    // insert reports true only for a new key. A seat that repeats the same bad call 100 times adds
    // 100 to droppedCalls_ but one line to the log.
    if (loggedDrops_.insert(key).second)
        ctx_.Game.Log("PhotonManager: dropped " + call.method.substr(0, 64) + " from seat " +
                          std::to_string(sender) + ": " + why,
                      LogType::Warning);
}

// Decides whether the sender plays the seat that the move is for, then whether it is that seat's
// turn, and last whether the move fits what the seat has done so far. It changes nothing at the
// table. receive ignores the returned bool and looks only at why, so every refusal must fill why
// in.
bool PhotonManager::senderMayMove(int sender, const RemoteCall& call, std::string& why) const {
    const Player* current = mGameComp.seat(mGameComp.currentPosition());
    const Player* p = nullptr;
    // A pass carries no arguments, so it is taken to be for the seat whose turn it is; the other
    // moves name their seat in argument 0.
    if (call.method == "onPassByPlayer") {
        p = current;
    } else {
        p = mGameComp.seatById(intArg(call, 0));
    }
    if (!p) {
        why = "names no seat of the table";
        return false;
    }
    // A move for the local seat may come only from the local actor, even if that seat counts as
    // computer-played below.
    if (p->mSeatID == GameScene::YOU && sender != link_.localActorNumber()) {
        why = "names this seat";
        return false;
    }
    // A seat still played by its own player moves itself; a seat the computer plays moves from the master.
    const auto& members = mGameComp.mPhotonPlayers;
    // The size and null tests must come before the read: a seat with no entry in the member list
    // counts as no placeholder.
    const bool placeholder = static_cast<size_t>(p->mSeatID) < members.size() && members[p->mSeatID] &&
                             !members[p->mSeatID]->isRealPlayer;
    const bool computerPlayed = !p->mIsConnected || placeholder;
    // For a seat with mID 3 that is connected and real, the expected sender is 3. Once its
    // connection is gone, the expected sender is the master, say 1, and a move sent by 3 is
    // refused. With no master known the value is -1, which no actor number in a room equals.
    const int expected = computerPlayed ? masterActorNumber().value_or(-1) : p->mID;
    if (sender != expected) {
        why = "sent by a seat that does not play it";
        return false;
    }
    if (p != current) {
        why = "not that seat's turn";
        return false;
    }
    if (call.method == "onAddNewCardToPlayer") {
        const int from = intArg(call, 2);
        if (!isCardCode(textArg(call, 1))) {
            why = "not a card code";
            return false;
        }
        if (p->mIsCardTaken) {
            why = "the seat has drawn already";
            return false;
        }
        // Reads as two cases: a draw from the deck is refused when the stock is empty, and any
        // other source is refused unless it is the discard pile with a card on top. An unknown
        // source value therefore ends here too.
        if (from == GameConsts::CARD_FROM_DECK ? mGameComp.stockCount() == 0
                                               : from != GameConsts::CARD_FROM_DISCARD_PILE ||
                                                     mGameComp.pileTop() == nullptr) {
            why = "nothing to draw from there";
            return false;
        }
    } else if (call.method == "onCardDiscardedByOtherPlayer") {
        const std::string& card = textArg(call, 1);
        if (!isCardCode(card)) {
            why = "not a card code";
            return false;
        }
        // The hand as this screen holds it must contain the card; getCard's result is only tested
        // for being there.
        if (!p->mIsCardTaken || !const_cast<Player*>(p)->getCard(card)) {
            why = "the seat cannot throw that card now";
            return false;
        }
    } else if (call.method == "onPassByPlayer") {
        if (!p->mIsFirstPick || p->mIsCardTaken) {
            why = "a pass only on the first upcard";
            return false;
        }
    } else if (call.method == "onKnockByOtherPlayer") {
        if (!p->mIsCardTaken || p->mIsKnocked) {
            why = "a knock only after a draw, once";
            return false;
        }
    }
    return true;
}

// The checks run from the general to the particular, and the order matters: the method must be
// known before its shape can be used, and the argument types must be right before any argument is
// read. Only a call that passes them all reaches dispatch.
void PhotonManager::receive(int sender, const RemoteCall& call) {
    // Back in the room but not yet given the table: what happened meanwhile is in the state to come.
    if (holdWhileRejoining(call)) return;
    const MessageShape* shape = findMessage(call.method);
    if (!shape) {
        drop(sender, call, "unknown method");
        return;
    }
    // checkArguments gives back a reason when something is wrong and an empty optional when the
    // call fits the shape.
    if (auto why = checkArguments(*shape, call)) {
        drop(sender, call, *why);
        return;
    }
    // A negative selfArg means that the message has no argument naming its sender, so there is
    // nothing to compare.
    if (shape->selfArg >= 0 && actorArg(call, static_cast<size_t>(shape->selfArg)) != sender) {
        drop(sender, call, "names another seat as its sender");
        return;
    }
    const std::optional<int> master = masterActorNumber();
    std::string why;
    switch (shape->sender) {
        case SenderRule::Anyone: break;
        case SenderRule::Master:
            // An empty optional compares unequal to any number, so while no master is known every
            // master-only call is dropped.
            if (master != sender) why = "master-only call from a seat that is not the master";
            break;
        case SenderRule::ToMaster:
            // Unlike the other rules this one tests the receiving seat: any sender will do as long
            // as this seat is the master.
            if (!link_.isMasterClient()) why = "addressed to the master, and this seat is not";
            break;
        case SenderRule::MasterOrKnocker: {
            const Player* p = mGameComp.seatById(sender);
            // Besides the master, a seat that this table has marked as knocked may announce the
            // round's end.
            if (master != sender && !(p && p->mIsKnocked)) why = "round end from a seat that neither rules nor knocked";
            break;
        }
        case SenderRule::Mover: senderMayMove(sender, call, why); break;
    }
    if (!why.empty()) {
        drop(sender, call, why);
        return;
    }
    dispatch(sender, call);
}

// Runs an accepted call and makes the checks on values that the argument types cannot express,
// such as a negative stake. A method added to the catalogue needs its own branch here, as a name
// that matches none falls through without effect.
void PhotonManager::dispatch(int sender, const RemoteCall& call) {
    const std::string& m = call.method;
    auto reject = [&](const char* why) { drop(sender, call, why); };
    acceptedEvent_.raise(sender, call);
    if (m == "onPublishBetAmount") {
        if (intArg(call, 0) < 0) return reject("a negative stake");
        onPublishBetAmount(intArg(call, 0), intArg(call, 1));
    } else if (m == "onProfileInfoUpdate") {
        if (intArg(call, 3) < 0) return reject("a negative stake");
        mGameComp.updateOtherPlayerInfo(intArg(call, 0), textArg(call, 1), textArg(call, 2), intArg(call, 3),
                                        textArg(call, 4));
    } else if (m == "onWaitTimeOver") {
        onWaitTimeOver();
    } else if (m == "onStartFakePlay") {
        onStartFakePlay();
    } else if (m == "setDeck") {
        // Every seat takes its cards from this order, so it must be one whole pack before it
        // replaces the deck.
        if (!isOnePack(listArg(call, 0))) return reject("the deck order is not one pack");
        setDeck(listArg(call, 0));
    } else if (m == "dealACK") {
        dealACK(sender);
    } else if (m == "setNextPlayerTurn") {
        if (!mGameComp.seatById(intArg(call, 0))) return reject("names no seat of the table");
        setNextPlayerTurn(intArg(call, 0));
    } else if (m == "onAddNewCardToPlayer") {
        mGameComp.onAddNewCardToPlayer(intArg(call, 0), textArg(call, 1), intArg(call, 2));
    } else if (m == "onCardDiscardedByOtherPlayer") {
        mGameComp.dropACard(intArg(call, 0), textArg(call, 1), boolArg(call, 2));
    } else if (m == "onPassByPlayer") {
        mGameComp.onPassByOppnt();
        // The pass is applied at once, while the acknowledgement of the turn's end follows 0.4999
        // seconds later.
        ctx_.scheduler.invokeDelayed(lifetime_, 0.5 - 1e-4, [this] { ackTurnOver(); });
    } else if (m == "onAckTurnOver") {
        onAckTurnOver(sender);
    } else if (m == "onKnockByOtherPlayer") {
        mNewGameTimer = settings_.NEW_MATCH_INTERVAL;
        mGameComp.onKnockByPlayer(intArg(call, 0));
    } else if (m == "onGameOverNotification") {
        // Opens the way for onGameFinished, which is refused until the end has been announced; the
        // next deal closes it again.
        roundEndAnnounced_ = true;
        mNewGameTimer = settings_.NEW_MATCH_INTERVAL;
        mPausedIDs.clear();
        mGameComp.onGameCompleted();
    } else if (m == "onGameFinished") {
        const Player* p = mGameComp.seatById(sender);
        if (!p || p->mSeatID == GameScene::YOU) return reject("from no other seat of the table");
        if (!roundEndAnnounced_) return reject("hands shown before the round ended");
        // showAbsentSeatsHand enters seats in the same set, so a hand already shown from this
        // table is not shown a second time when the seat's own message arrives late.
        if (!meldsReceived_.insert(sender).second) return reject("hands shown twice in one round");
        mGameComp.onGameOver(textArg(call, 0), boolArg(call, 1), boolArg(call, 2));
    } else if (m == "stopTimer") {
        if (!mGameComp.seatById(intArg(call, 0))) return reject("names no seat of the table");
        stopTimer(intArg(call, 0));
    } else if (m == "onTimeOutForYou") {
        mGameComp.onMyTimeout();
    } else if (m == "getRemainingTime") {
        getRemainingTime(intArg(call, 0));
    } else if (m == "onRecvRemaininTime") {
        const float t = floatArg(call, 0);
        // NaN is not less than 0, so the sign test alone would let it through; isfinite stops it,
        // and infinity as well.
        if (!std::isfinite(t) || t < 0) return reject("not a time");
        if (!mGameComp.seatById(intArg(call, 1))) return reject("names no seat of the table");
        onRecvRemaininTime(t, intArg(call, 1), intArg(call, 2));
    } else if (m == "onOtherPlayerPaused") {
        onOtherPlayerPaused(intArg(call, 0), boolArg(call, 1));
    } else if (m == "onPublishChatMessage") {
        // The line is shown under the name of the seat the server says sent it, whatever the call claims.
        const std::string name = seatName(sender);
        if (name.empty()) return reject("from no seat with a name");
        ctx_.playSound(AudioClips::MessagePing, 1);
        ctx_.Game.onMessageRecievedEvent.raise(name, textArg(call, 1), sender == link_.localActorNumber());
    } else if (m == "onNotifyFriendAdded") {
        const std::string name = seatName(sender);
        if (name.empty()) return reject("from no seat with a name");
        // The name is text chosen by a player, so its markup is escaped before it becomes part of
        // the notification.
        ctx_.Game.onGameNotificationEvent.raise(escapeMarkup(name) + " added you as friend!");
    } else if (m == "onRequestOthersForRematch") {
        onRequestOthersForRematch(intArg(call, 0), textArg(call, 1));
    } else if (m == "onPlayAgain") {
        mGameComp.showFriendsChallenge(intArg(call, 0), textArg(call, 1));
    } else if (m == "onAcceptRematchReq") {
        onAcceptRematchReq();
    } else if (m == "onDeclineRematchReq") {
        onDeclineRematchReq();
    } else if (m == "updateAccDecCount") {
        mRematchReqAccCount = intArg(call, 0);
        mRematchReqDecCount = intArg(call, 1);
    } else if (m == "updateRoomPlayers") {
        const int count = intArg(call, 0);
        if (count < 1 || count > GameScene::kMaxSeats) return reject("not a seat count");
        // onWaitTimeOver compares the seats in the room with this number, so it decides whether a
        // match can start.
        ctx_.GameConsts.NUM_OF_PLAYERS = count;
    } else if (m == "isOpponentActive") {
        isOpponentActive();
    } else if (m == "onOpponentActive") {
        onOpponentActive();
    } else if (m == kTableStateMethod) {
        onTableState(sender, call);
    } else if (m == kSeatHandedBackMethod) {
        onSeatHandedBack(intArg(call, 0));
    } else if (m == "setDeckForNextRound") {
        if (!isOnePack(listArg(call, 0))) return reject("the deck order is not one pack");
        setDeckForNextRound(listArg(call, 0));
    }
}

// Looks in the player's own profile for the local seat, then at the table, then in the room's seat
// list. The result is empty when no source has a name, and the callers in dispatch reject the call
// in that case.
std::string PhotonManager::seatName(int actor) const {
    if (actor == link_.localActorNumber()) return ctx_.PlayerProfile.playerName();
    if (const Player* p = mGameComp.seatById(actor); p != nullptr && !p->mName.empty()) return p->mName;
    for (const RoomSeat& seat : link_.seats()) {
        if (seat.actorNumber != actor) continue;
        // A "name" property that is absent or not text falls through to the seat's nickname.
        if (auto it = seat.properties.find("name"); it != seat.properties.end())
            if (const auto* text = std::get_if<std::string>(&it->second)) return *text;
        return seat.nickName;
    }
    return {};
}

// ---- Senders

void PhotonManager::broadcastProfile(int playerID, const std::string& name, const std::string& avatarUrl,
                                     int betAmount, const std::string& playfabID) {
    if (!linkConnected()) return;
    // The receiver reads these by position, with the stake at index 3, so the order here must
    // match dispatch.
    rpc("onProfileInfoUpdate", {playerID, name, avatarUrl, betAmount, playfabID}, Target::OthersKept);
}

void PhotonManager::onAddNewCard(int playerID, const std::string& card, int fromWhere) {
    if (!linkConnected()) return;
    rpc("onAddNewCardToPlayer", {playerID, card, fromWhere}, Target::Others);
}

// The third value travels as a bool and is handed to dropACard on the other seats; senderMayMove
// checks the first two.
void PhotonManager::onCardDiscardedByPlayer(int playerID, const std::string& card, bool isKnocked) {
    rpc("onCardDiscardedByOtherPlayer", {playerID, card, isKnocked}, Target::Others);
}

// The ID is not sent, because the receivers take the pass as coming from the seat whose turn it
// is.
void PhotonManager::onPassByPlayer(int /*playerID*/) {
    if (!linkConnected()) return;
    rpc("onPassByPlayer", {}, Target::Others);
}

void PhotonManager::onKnockByOtherPlayer(int playerID) {
    if (!linkConnected()) return;
    rpc("onKnockByOtherPlayer", {playerID}, Target::Others);
}

// The pause list and the timer are reset before the connection check, so this happens offline too.
// Online, this seat's own copy of the call runs inside rpc and goes through the same handling as
// on the other seats.
void PhotonManager::notifyGameOver() {
    mPausedIDs.clear();
    mNewGameTimer = settings_.NEW_MATCH_INTERVAL;
    if (!linkConnected()) return;
    rpc("onGameOverNotification", {}, Target::All);
}

void PhotonManager::shareCardsOnGameOver(const std::string& meldStr, bool isGin, bool isBigGin) {
    mPausedIDs.clear();
    mNewGameTimer = settings_.NEW_MATCH_INTERVAL;
    if (!linkConnected()) return;
    rpc("onGameFinished", {meldStr, isGin, isBigGin}, Target::Others);
}

// In a room the sender's line comes back as its own copy of All and is shown by dispatch, so
// showing it here as well would double it. Outside a room nothing comes back, so it is shown
// directly.
void PhotonManager::SendMessageToRoomChat(const std::string& sender, const std::string& message) {
    if (!link_.inRoom()) {
        ctx_.playSound(AudioClips::MessagePing, 1);
        ctx_.Game.onMessageRecievedEvent.raise(sender, message, true);
        return;
    }
    rpc("onPublishChatMessage", {sender, message}, Target::All);
}

void PhotonManager::notifyFriendAdded(const std::string& localName, int actorNumber) {
    // The receiver does not display localName; it looks up the name of the sending seat itself.
    rpc("onNotifyFriendAdded", {localName}, Target::Seat, actorNumber);
}

// ---- Receivers of the table's start and deal

void PhotonManager::onPublishBetAmount(int betAmount, int playerID) {
    // The message carries the stake first and the player second, while PlayerToBet takes the
    // player first.
    mGameComp.addPlayerToBet(PlayerToBet{playerID, betAmount});
}

void PhotonManager::onWaitTimeOver() {
    gameRunning_ = true;
    ctx_.scheduler.cancelInvoke(lifetime_, "startWaitTimer");
    // With NUM_OF_PLAYERS at 2 and one seat in the room, this returns and nothing is prepared or
    // dealt.
    if (roomSeatCount() < ctx_.GameConsts.NUM_OF_PLAYERS) return;
    mGameComp.onPrepareForPlay();
    mGameComp.initPlayers();
    // Must be set before the deck is sent: setDeck returns at once while this is false, and the
    // master's own copy of it runs inside the rpc below.
    mIsConnected = true;
    mNumOfActivePlayers = roomSeatCount();
    mGameComp.updateJoinedPlayers(tableMembers(), true);
    if (link_.isMasterClient()) {
        mIsDealing = true;
        // The master gets its deck through the same call as the others, so all seats deal from one
        // order.
        rpc("setDeck", {mGameComp.getShuffledDeck()}, Target::All);
    }
}

void PhotonManager::setDeck(const std::vector<std::string>& cards) {
    if (!mIsConnected) return;
    // onSeatAway repeats this seat's acknowledgement to a new master when the flag is set, so a
    // value left from the last hand would vouch for a deal not yet made.
    ownDealAcked_ = false;
    mIsDealing = mIsWaitingForDealACK = true;
    roundEndAnnounced_ = false;
    meldsReceived_.clear();
    dealAckFrom_.clear();
    setSurvivalTime(60);
    mGameComp.updateDeck(cards);
    armAckWatchdog();
    // A seat that is away but still kept by the room cannot acknowledge the deal, so the master
    // gives its word for it. This comes last, after the old acknowledgements are cleared and the
    // wait has begun.
    countAbsentDealAcks();
}

void PhotonManager::setDeckForNextRound(const std::vector<std::string>& cards) {
    stopOwnCountdown();
    // The next hand has begun on every seat; a seat still marked as waiting for it would take a later
    // departure for one between hands.
    mIsWaitingforNewMatch = false;
    ownDealAcked_ = false;
    mIsDealing = mIsWaitingForDealACK = true;
    // The announced end and the hands received belong to the old round; kept, they would let hands
    // in before this round ends and refuse the real ones as repeats.
    roundEndAnnounced_ = false;
    meldsReceived_.clear();
    dealAckFrom_.clear();
    if (!mGameComp.mCardsDeck.setDeck(cards)) return;
    mGameComp.updateProfiles();
    mGameComp.onDeal(true);
    mGameComp.resetResultScreen();
    armAckWatchdog();
    countAbsentDealAcks();
}

}  // namespace gr
