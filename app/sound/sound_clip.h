// The sound player's clips: SoundClip and ClipLoader are the platform's sound source types, named here
// for the code that has always included this header.
#pragma once

#include "platform/sound_source.h"
