/*
 * Fills the interface's environment from one client's context, leaving ads and quitting unset for
 * the owner to supply.
 */
#include "ui/ui_environment.h"

#include "app/context.h"
#include "app/player_record_backend.h"

namespace gr::LumoUiFramework {

// The references and both lambdas refer to context, so it must outlive the result.
UIEnvironment UIEnvironment::forClient(ClientContext& context) {
    return UIEnvironment{
        .game = context.Game,
        .skins = context.GameSkins,
        .scheduler = context.scheduler,
        .localization = context.localization,
        .random = context.random,
        .playSound = [&context](AudioClips clip, float volume) { context.playSound(clip, volume); },
        .ads = nullptr,
        .loggedInToCurrentSession =
            [&context] {
                // Looked up on each call, so a backend set or removed later is noticed.
                const PlayerRecordBackend* backend = context.PlayerProfile.backend();
                return backend != nullptr && backend->loggedInToCurrentSession();
            },
        .quitApplication = {},
    };
}

}  // namespace gr::LumoUiFramework
