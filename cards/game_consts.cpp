/*
 * Maps the three table-setting enumerations to their member names and back, and draws a computer
 * guest's name and picture. The parsers keep no second table of names: each tries its
 * enumeration's values and compares the text with what `toString` gives, so a renamed value stays
 * readable both ways. The guest functions take their chance from the caller's generator, whose
 * upper bound is exclusive.
 */
#include "cards/game_consts.h"

namespace gr {

std::string_view toString(PlayMode mode) {
    switch (mode) {
        case PlayMode::Offline:
            return "Offline";
        case PlayMode::Online:
            return "Online";
        case PlayMode::PlayWithFriends:
            return "PlayWithFriends";
    }
    return "Offline";
}

std::string_view toString(GameType type) {
    return type == GameType::NoKnock ? "NoKnock" : "Knock";
}

std::string_view toString(PvtTableMode mode) {
    switch (mode) {
        case PvtTableMode::Create:
            return "Create";
        case PvtTableMode::Join:
            return "Join";
        case PvtTableMode::None:
            return "None";
    }
    return "None";
}

// The comparison is exact, so "online" or " Online" gives nothing. A new mode must be added to
// this list as well as to the switch in `toString`.
std::optional<PlayMode> parsePlayMode(std::string_view name) {
    for (PlayMode mode : {PlayMode::Offline, PlayMode::Online, PlayMode::PlayWithFriends}) {
        if (toString(mode) == name) return mode;
    }
    return std::nullopt;
}

std::optional<GameType> parseGameType(std::string_view name) {
    for (GameType type : {GameType::NoKnock, GameType::Knock}) {
        if (toString(type) == name) return type;
    }
    return std::nullopt;
}

std::optional<PvtTableMode> parsePvtTableMode(std::string_view name) {
    for (PvtTableMode mode : {PvtTableMode::Create, PvtTableMode::Join, PvtTableMode::None}) {
        if (toString(mode) == name) return mode;
    }
    return std::nullopt;
}

std::string GameConsts::getGuestName(int guestType, const UniformInt& random) {
    const auto& names = guestType == 0 ? kGuestNamesMale : kGuestNamesFemale;
    int index = random(0, static_cast<int>(names.size()));
    if (index < 0 || index >= static_cast<int>(names.size())) index = 0;  // a faulty generator never overruns
    return std::string(names[static_cast<size_t>(index)]);
}

int GameConsts::getGuestIcon(int guestType, const UniformInt& random,
                             const std::vector<std::string>& avatarNames) {
    int number = guestType == 0 ? random(9, 16) : random(1, 8);
    std::string name = std::to_string(number);
    for (size_t i = 0; i < avatarNames.size(); ++i) {
        // The result is a place in the list, not the picture number: with names "3", "9", "12" the
        // number 9 gives 1.
        if (avatarNames[i] == name) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace gr
