// The stored stakes of the two online modes and the minimum balance a mode asks for. The table reads the
// same stored values, so a stake chosen here is the stake the table takes.
#pragma once

#include <string_view>

#include "app/context.h"

namespace gr {

inline constexpr std::string_view kOnlineBetAmountKey = "onlineBetAmount";
inline constexpr std::string_view kPWFBetAmountKey = "PWFbetAmount";
inline constexpr int kOfflineMinimumCoins = 100;

int onlineBetAmount(const ClientContext& context);
int PWFbetAmount(const ClientContext& context);
void setOnlineBetAmount(ClientContext& context, int amount);
void setPWFbetAmount(ClientContext& context, int amount);

// The stored stake of an online or friends table, 100 offline; also makes it the local stake
// (GameConsts.PLAYER_BET_AMOUNT) of the next table.
int getMinimumCoinsReqToPlay(ClientContext& context, PlayMode mode);

}  // namespace gr
