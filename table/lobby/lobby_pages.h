// The builders of the lobby's pages, one file each: the stake window, the mode window with the room-code
// keypad, and the create-or-join window. Internal to the lobby layout.
#pragma once

#include <string>

#include "table/lobby/lobby_layout.h"

namespace gr::lobbypages {

namespace Styles = LumoUiFramework::Styles;

inline constexpr Vec2 kButton{300, 84};
inline constexpr Vec2 kLabel{260, 48};

// A toggle of group: a grey box with a green check mark and a caption; the node's tag carries its value.
LobbyToggle& toggle(Node& parent, ToggleGroup& group, const std::string& name, const std::string& tag,
                    Vec2 position, LumoUiFramework::UIEnvironment& env, const LumoUiFramework::UIData& styles,
                    const std::string& caption);

void buildStakeWindow(IntroSceneEx& lobby, Node& windowsParent, LumoUiFramework::UIController& menu,
                      ClientContext& context, LumoUiFramework::UIEnvironment& env,
                      const LumoUiFramework::UIData& styles, LobbyLayout& out);
void buildModeWindow(IntroSceneEx& lobby, Node& windowsParent, LumoUiFramework::UIController& menu,
                     ClientContext& context, LumoUiFramework::UIEnvironment& env,
                     const LumoUiFramework::UIData& styles, LobbyLayout& out);
void buildFriendsWindow(IntroSceneEx& lobby, Node& windowsParent, LumoUiFramework::UIController& menu,
                        ClientContext& context, LumoUiFramework::UIEnvironment& env,
                        const LumoUiFramework::UIData& styles, LobbyLayout& out);

}  // namespace gr::lobbypages
