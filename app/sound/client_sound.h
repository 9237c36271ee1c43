// A client's sound as the game program reaches it: the context's synthesised clips and its sound player,
// which the context wires to the client's audio output, stored switches, logger and build settings.
#pragma once

#include <optional>

#include "app/context.h"
#include "app/sound/sound_bank.h"
#include "app/sound/sound_manager.h"

namespace gr {

class ClientSound {
public:
    // Borrows the context, which must outlive this object. Settings, when given, become the player's
    // channel volumes.
    explicit ClientSound(ClientContext& context, std::optional<SoundSettings> settings = std::nullopt)
        : bank(context.soundBank), SoundManager(context.SoundManager) {
        if (settings) SoundManager.setVolumes(*settings);
    }
    ClientSound(const ClientSound&) = delete;
    ClientSound& operator=(const ClientSound&) = delete;

    SoundBank& bank;
    gr::SoundManager& SoundManager;
};

}  // namespace gr
