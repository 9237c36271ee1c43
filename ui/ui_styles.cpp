/*
 * Connects styled elements to the game's skin, restyling flag and log; an element without an
 * environment uses skin 0, does not restyle while playing and logs nothing.
 */
#include "ui/ui_styles.h"

#include <string>

#include "app/game.h"
#include "app/game_data.h"
#include "ui/ui_environment.h"

namespace gr::LumoUiFramework {

const ImageStyle* UISpriteRendererStyle::currentStyle(int skinIndex, const Game& game) const {
    // The qualified name reaches the base lookup that this overload hides. A missing entry is
    // logged but still returned as null, so callers must check.
    const ImageStyle* entry = UIStyleRecord<ImageStyle>::currentStyle(skinIndex);
    if (entry == nullptr)
        game.Log(name + " asset does not have all the skin styles. Add more styles to the array",
                 LogType::Error);
    return entry;
}

int styleSkinIndex(const GameSkins& skins) {
    return skins.currentSkinIndex();
}

bool UIFramework::modifyWhilePlaying() const {
    return env_ != nullptr && env_->game.modifyUIWhilePlaying;
}

int UIFramework::skinIndex() const {
    return env_ != nullptr ? styleSkinIndex(env_->skins) : 0;
}

void UIFramework::log(std::string_view message) const {
    if (env_ != nullptr) env_->game.Log(message);
}

}  // namespace gr::LumoUiFramework
