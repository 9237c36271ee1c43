// What the player record needs from the backend client once signed in: the session flag, the backend coin
// balance ("CN") with its add and subtract, user data writes and achievement reports. The backend client
// implements it; with none attached the record lives in the local store only.
#pragma once

#include <string>
#include <string_view>

namespace gr {

class PlayerRecordBackend {
  public:
    virtual ~PlayerRecordBackend() = default;

    // True after a successful sign-in in this run.
    virtual bool loggedInToCurrentSession() const = 0;
    // The session ticket the server connections present (empty: not signed in, and a server with a
    // backend refuses them). A secret: never logged or shown.
    virtual std::string sessionTicket() const { return {}; }

    // Whether the backend currency object exists (it is made at sign-in), and its balance.
    virtual bool hasCurrency() const = 0;
    virtual int currencyBalance() const = 0;
    // Makes the currency object with this balance (clamped at 0) and announces it.
    virtual void InitCurrency(int balance) = 0;
    // Changes the backend balance (clamped at 0), announces it, plays the coin sound and mirrors the new
    // balance into the local store.
    virtual void AddCoins(int amount) = 0;
    virtual void SubtractCoins(int amount) = 0;

    // Writes one user data entry as text, private or public.
    virtual void UpdateUserData(std::string_view key, std::string_view value, bool isPrivate) = 0;
    // Reports progress on an achievement by id.
    virtual void IncrementAchievement(std::string_view achievementId, int count) = 0;
};

}  // namespace gr
