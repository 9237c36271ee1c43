// The seats' identities: room members bound to table positions (each client at position 0), stakes taken
// from what the seats published, and the profile widgets of the local seat and the others.
#include <algorithm>
#include <charconv>

#include "table/game_scene.h"

namespace gr {

namespace {
// Binds room members to table positions by rotating the room list until the local member sits at
// position 0, then fills in the seats' names, stakes and profile widgets. updateJoinedPlayers ends
// in updateLocalPlayerProfile, which shows the local widget and schedules a delayed broadcast of
// the same data. updateOtherPlayerInfo finds its seat by player id, so ids must be bound before
// another player's details can land. mPlayers, mPhotonPlayers and the profile widgets share the
// position as their index. An avatar number arriving as text is parsed whole or rejected.
std::optional<int> parseInt(const std::string& textValue) {
    int value = 0;
    const char* first = textValue.data();
    const char* last = first + textValue.size();
    auto [ptr, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || ptr != last) return std::nullopt;
    return value;
}
}  // namespace

void GameScene::updateJoinedPlayers(const std::vector<TableMember>& members, bool isSort) {
    if (isShowingRmatchDlg) {
        onRematchRequested();
        showGamePlayScreen();
    }
    std::vector<TableMember> list = members;
    if (isSort)
        std::stable_sort(list.begin(), list.end(), [](const TableMember& a, const TableMember& b) {
            return PlayerSort(a.actorNumber, b.actorNumber);
        });
    auto localIt = std::find_if(list.begin(), list.end(), [](const TableMember& m) { return m.isLocal; });
    if (localIt == list.end()) {
        // With no local member there is no origin for the rotation, so the seats, their ids and
        // the rematch flag stay as they were.
        ctx_.Game.Log("updateJoinedPlayers: the local member is not in the room list", LogType::Error);
        return;
    }
    const int k = static_cast<int>(localIt - list.begin());
    const int n = static_cast<int>(list.size());
    // A room list longer than the seats made for it binds the seats there are.
    const int bound = std::min(n, numSeats());
    for (int i = 0; i < bound; ++i) {
        // With n = 3 and the local member at k = 1, positions 0, 1, 2 take list entries 1, 2, 0.
        // The wrap uses n rather than bound: with four members, three seats and k = 3, the entries
        // are 3, 0, 1.
        const TableMember& member = list[static_cast<size_t>((k + i) % n)];
        Player& p = *mPlayers[static_cast<size_t>(i)];
        mPhotonPlayers[static_cast<size_t>(i)] = member;
        p.mSeatID = i;
        // initPlayers numbered the seat by its position; from here seatById finds it by actor
        // number instead.
        p.mID = member.actorNumber;
        p.mIsActive = p.mIsConnected = true;
        // Needed because initPlayers marks the seats other than YOU as computer players.
        p.mIsAI = false;
        auto bet = std::find_if(mPlayersToBetList.begin(), mPlayersToBetList.end(),
                                [&](const PlayerToBet& b) { return b.id == member.actorNumber; });
        // A member without a published stake keeps the amount the seat already had.
        if (bet != mPlayersToBetList.end()) p.mBetAmount = bet->bet;
    }
    // Has to follow the loop, since the widget shows the stake just bound to the local seat.
    updateLocalPlayerProfile();
    mPhotonMgr->setRematchRequested(false);
}

// Unlike updateJoinedPlayers this takes the list in its given order, with no rotation around the
// local member, and leaves the stakes and computer flags alone.
void GameScene::updateJoinedDummyPlayers(const std::vector<TableMember>& members) {
    const int bound =
        std::min({static_cast<int>(members.size()), numSeats(), ctx_.GameConsts.NUM_OF_PLAYERS});
    for (int i = 0; i < bound; ++i) {
        Player& p = *mPlayers[static_cast<size_t>(i)];
        p.mSeatID = i;
        mPhotonPlayers[static_cast<size_t>(i)] = members[static_cast<size_t>(i)];
        p.mID = members[static_cast<size_t>(i)].actorNumber;
        p.mIsActive = p.mIsConnected = true;
    }
}

void GameScene::updateLocalPlayerProfile() {
    if (mPlayers.empty()) return;
    Player& me = local();
    me.mName = ctx_.PlayerProfile.playerName();
    Profile& widget = profile(YOU);
    widget.setName(me.mName);
    widget.setBetAmount(me.mBetAmount);
    const auto& avatars = ctx_.currentGameData().guestAvatars;
    const int avatarIndex = ctx_.PlayerPreference.avatarIndex();
    if (avatarIndex >= 0 && avatarIndex < static_cast<int>(avatars.size()))
        widget.setAvatar(avatars[static_cast<size_t>(avatarIndex)]);
    widget.showNameFrame(true);
    widget.show(true);
    // The id and stake are read when the callback fires, so a change made during the delay is what
    // goes out.
    later("invokeProfileDelayed", 0.5, [this] { invokeProfileDelayed(); });
}

void GameScene::invokeProfileDelayed() {
    // The connection or the seats may have gone during the delay, and local() needs a seat to
    // exist.
    if (!mPhotonMgr->isConnected() || mPlayers.empty()) return;
    const Player& me = local();
    mPhotonMgr->broadcastProfile(me.mID, ctx_.PlayerProfile.playerName(),
                                 backend_ ? backend_->profileURL() : "", me.mBetAmount,
                                 ctx_.PlayerProfile.playFabID);
}

void GameScene::updateOtherPlayerInfo(int playerID, const std::string& name, const std::string& avatarUrl,
                                      int betAmount, const std::string& playfabid) {
    Player* p = seatById(playerID);
    if (!p || !hasSeat(p->mSeatID)) return;
    p->mBetAmount = betAmount;
    p->mName = name;
    p->mPlayfabID = playfabid;
    Profile& widget = profile(p->mSeatID);
    widget.mPlayfabId = playfabid;
    widget.setBetAmount(betAmount);
    widget.setName(name);
    widget.showNameFrame(true);
    widget.show(true);
    if (ctx_.GameConsts.PLAY_MODE == PlayMode::Offline) {
        // Offline, the picture argument carries an index as text, as initPlayers passes it; text
        // that is not a whole number falls back to picture 0.
        const int index = parseInt(avatarUrl).value_or(0);
        const auto& avatars = ctx_.currentGameData().guestAvatars;
        // A picture that cannot be found leaves the previous one.
        if (index >= 0 && index < static_cast<int>(avatars.size()))
            widget.setAvatar(avatars[static_cast<size_t>(index)]);
    } else if (backend_) {
        LifetimeWatch watch = lifetime_.watch();
        Profile* target = &widget;
        backend_->requestProfilePicture(playfabid, avatarUrl, [watch, target](const std::string& picture) {
            // The answer can come after the scene is gone, so the watch is tested before the raw
            // widget pointer is touched. An empty answer keeps the current picture.
            if (watch.alive() && !picture.empty()) target->setAvatar(picture);
        });
    }
    if (p->mIsAI || playfabid.empty())
        widget.hideAddFriendBtn();
    else if (!isFriendAlready(playfabid))
        widget.showAddFriendBtn();
}

bool GameScene::isFriendAlready(const std::string& playfabId) const {
    // An empty id is nobody's friend, even if a record with an empty id is in the list.
    if (friends.empty() || playfabId.empty()) return false;
    return std::any_of(friends.begin(), friends.end(),
                       [&](const FriendRecord& f) { return f.FriendPlayFabId == playfabId; });
}

void GameScene::updateProfiles() {
    for (int i = 0; i < numSeats(); ++i) {
        profile(i).show(true);
        profile(i).showNameFrame(true);
    }
}

}  // namespace gr
