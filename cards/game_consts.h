// Table settings, card enumerations and the guest identities of computer seats. One `GameConsts` object lives
// in each client's context: the lobby, the session and invitations write the settings, the table reads them.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cards/random_source.h"

namespace gr {

// Numeric values are used in sorting: diamonds, clubs, hearts, spades.
enum class CardSymbols : int { Diamond = 0, Club = 1, Heart = 2, Spade = 3, None = 4 };

// The ace is low (1); 14 is unused; None marks the blank card that never appears in the deck.
enum class FaceCards : int {
    Ace = 1,
    Two = 2,
    Three = 3,
    Four = 4,
    Five = 5,
    Six = 6,
    Seven = 7,
    Eight = 8,
    Nine = 9,
    Ten = 10,
    Jack = 11,
    Queen = 12,
    King = 13,
    None = 15
};

enum class PlayMode : int { Offline = 0, Online = 1, PlayWithFriends = 2 };

// Carried in room properties and invitations only; play always follows the knock rules.
enum class GameType : int { NoKnock = 0, Knock = 1 };

enum class PvtTableMode : int { Create = 0, Join = 1, None = 2 };

std::string_view toString(PlayMode mode);
std::string_view toString(GameType type);
std::string_view toString(PvtTableMode mode);
// Member names back to values; nothing for any other text.
std::optional<PlayMode> parsePlayMode(std::string_view name);
std::optional<GameType> parseGameType(std::string_view name);
std::optional<PvtTableMode> parsePvtTableMode(std::string_view name);

// One seat's stake as published to the table.
struct PlayerToBet {
    int id = 0;   // seat id
    int bet = 0;  // that seat's stake in coins
};

class GameConsts {
  public:
    // The card enumerations under the class, as the table code names them (GameConsts::CardSymbols::Heart).
    using CardSymbols = gr::CardSymbols;
    using FaceCards = gr::FaceCards;

    // Source of a drawn card in a game message.
    static constexpr int CARD_FROM_DECK = 1;
    static constexpr int CARD_FROM_DISCARD_PILE = 2;
    static constexpr std::string_view PLAYERDATA_GAMESWONCOUNT = "gamesWon";

    // Table settings; the defaults are those of a fresh client.
    PlayMode PLAY_MODE = PlayMode::Offline;
    int NUM_OF_PLAYERS = 2;
    int PLAYER_BET_AMOUNT = 100;  // the local seat's stake
    int MATCH_POINT = 100;        // total points that end the match
    GameType GAME_TYPE = GameType::Knock;
    PvtTableMode PVT_TABLE_MODE = PvtTableMode::None;
    std::string PVT_ROOM_CODE;

    static constexpr std::array<std::string_view, 15> kGuestNamesMale = {
        "Jacob", "Ethan", "Harper",  "Liam", "Henry",  "Samuel", "Carter", "Luke",
        "Levi",  "Ezra",  "Brayden", "Jose", "Parker", "Gavin",  "Bentley"};
    static constexpr std::array<std::string_view, 15> kGuestNamesFemale = {
        "Ava",  "Sophia", "Evelyn", "Aria",    "Chloe", "Riley", "Nora", "Lily",
        "Luna", "Stella", "Lucy",   "Aaliyah", "Maya",  "Cora",  "Ruby"};

    // A uniformly random name: from the first list for guestType 0, from the second for any other type.
    static std::string getGuestName(int guestType, const UniformInt& random);

    // A uniformly random picture number (9-15 for type 0, 1-7 otherwise) and then the index, in
    // avatarNames (the skin's guest avatar pictures), of the picture named by that number in decimal;
    // -1 when there is none.
    static int getGuestIcon(int guestType, const UniformInt& random,
                            const std::vector<std::string>& avatarNames);
};

}  // namespace gr
