// The guest avatars: round portraits numbered from 1, each with its own background, skin tone, hair,
// clothes and accessories, so a player can tell the computer seats and their friends apart at a glance.
#pragma once

#include "platform/picture.h"

namespace gr {

inline constexpr int kAvatarCount = 16;  // the build settings list pictures "1".."16"
inline constexpr float kAvatarUnits = 96;

// The avatar with that number (1..kAvatarCount), kAvatarUnits square at kArtScale; empty otherwise.
Image makeAvatar(int number);

}  // namespace gr
