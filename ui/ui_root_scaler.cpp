/*
 * Picks the interface's reference height from the camera's shape and writes it to the canvas
 * scaler the first time the component is enabled.
 */
#include "ui/ui_root_scaler.h"

#include <cstdio>
#include <string>

#include "app/game.h"
#include "ui/ui_environment.h"

namespace gr::LumoUiFramework {

int referenceHeightForAspect(float aspect, const UIReferenceHeights& heights) {
    if (aspect >= 2.0f) return heights.tenXSixtenHeight;
    if (aspect > 1.6f) return heights.tenXNinHeight;
    // An exact float comparison: 1280 / 800 rounds to the same float as 1.6f, while 1920 / 1080,
    // about 1.78, has already left by the line above.
    if (aspect == 1.6f) return heights.tenXSixtenHeight;
    return heights.fourXThreeHeight;
}

void UIRootScaler::Apply() {
    // A height of zero or less is handled like a missing camera, which keeps the division below
    // meaningful.
    if (!uiCam || uiCam->y <= 0) {
        env_.game.Log("Assign the UI Camera to uiCam field", LogType::Error);
        return;
    }
    const float aspect = uiCam->x / uiCam->y;
    char text[32];
    std::snprintf(text, sizeof text, "%.7g", static_cast<double>(aspect));
    env_.game.Log(std::string("cam.aspect : ") + text);
    const int height = referenceHeightForAspect(aspect, {tenXNinHeight, tenXSixtenHeight, fourXThreeHeight});
    scaler.referenceResolution.y = static_cast<float>(height);
}

void UIRootScaler::onEnable() {
    // Enabling again does not reapply the rule, so a camera assigned or resized later needs a
    // direct call to Apply.
    if (started_) return;
    started_ = true;
    Apply();
}

}  // namespace gr::LumoUiFramework
