// Enumerations kept in the local store and the build settings. Values are fixed; the store keeps the member
// name, so names must never change.
#pragma once

#include <optional>
#include <string_view>

namespace gr {

enum class LoginType : int { None = 0, Facebook = 1, Guest = 2 };
enum class GameMode : int { Online = 0, Offline = 1 };
enum class BaseGoogleLink : int { dev = 0, developer = 1 };
// How fast the table's waits and card moves run (never the turn timers or the session's timings).
enum class AnimationSpeed : int { Normal = 0, Fast = 1 };

std::string_view toString(LoginType type);
std::string_view toString(GameMode mode);
std::string_view toString(BaseGoogleLink link);
std::string_view toString(AnimationSpeed speed);

// The member with exactly this name, or nothing.
std::optional<LoginType> parseLoginType(std::string_view name);
std::optional<GameMode> parseGameMode(std::string_view name);
std::optional<BaseGoogleLink> parseBaseGoogleLink(std::string_view name);
std::optional<AnimationSpeed> parseAnimationSpeed(std::string_view name);

}  // namespace gr
