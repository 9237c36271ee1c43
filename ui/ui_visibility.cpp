/*
 * Applies each component's settings to its node when onAttach runs; changing the public fields
 * afterwards does not reach the node by itself.
 */
#include "ui/ui_visibility.h"

#include <variant>

#include "platform/scene/node.h"

namespace gr::LumoUiFramework {

void PlatformSpecificVisibility::onAttach() {
    // Stays in force when no entry names the running platform, as with an empty list.
    node().setActive(true);
    for (const Entry& e : platforms)
        if (e.platform == runningPlatform) {
            node().setActive(e.isVisible);
            return;
        }
}

void ServiceSpecificVisibility::onAttach() {
    node().setActive(serviceAvailable(service.service) && service.visible);
}

void UITransparentButton::onAttach() {
    node().setContent(std::monostate{});
    node().setRaycastTarget(true);
}

}  // namespace gr::LumoUiFramework
