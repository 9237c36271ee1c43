// A client's sound: the synthesised clips and the sound player, wired to the client's audio output,
// stored switches, logger and build settings. The game window makes one beside its ClientContext.
#pragma once

#include "app/context.h"
#include "app/sound/sound_bank.h"
#include "app/sound/sound_manager.h"

namespace gr {

class ClientSound {
public:
    // Borrows the context, which must outlive this object.
    explicit ClientSound(ClientContext& context, SoundSettings settings = {})
        : bank(context.currentGameData().backgroundMusicClip),
          SoundManager(context.audio, context.PlayerPreference, bank, context.logger,
                       context.currentGameData().backgroundMusicClip, settings) {}
    ClientSound(const ClientSound&) = delete;
    ClientSound& operator=(const ClientSound&) = delete;

    SoundBank bank;
    gr::SoundManager SoundManager;
};

}  // namespace gr
