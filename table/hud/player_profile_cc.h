// A player as shown before the game starts (the invite panel's seats): name, backend id, guest avatar
// index, avatar address and balance, fixed when it is made.
#pragma once

#include <string>
#include <utility>

namespace gr {

class PlayerProfileCC {
public:
    PlayerProfileCC(std::string name, std::string playFabId, int avatar, std::string avatarUrl, int coins)
        : playerName_(std::move(name)),
          playFabID_(std::move(playFabId)),
          avatarID_(avatar),
          avatarURL_(std::move(avatarUrl)),
          totalCoins_(coins) {}

    const std::string& playerName() const { return playerName_; }
    const std::string& playFabID() const { return playFabID_; }
    // An index into the build's guest avatars.
    int avatarID() const { return avatarID_; }
    const std::string& avatarURL() const { return avatarURL_; }
    int totalCoins() const { return totalCoins_; }

private:
    std::string playerName_;
    std::string playFabID_;
    int avatarID_;
    std::string avatarURL_;
    int totalCoins_;
};

}  // namespace gr
