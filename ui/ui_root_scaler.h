// Scaling of the interface to the screen's shape: the reference height the canvas scaler lays the
// interface out at, chosen from the camera's aspect ratio (width / height) among three families. The rule
// is a pure function so the renderer can use it without a scene; UIRootScaler applies it when it starts.
#pragma once

#include <optional>

#include "platform/geometry.h"
#include "platform/scene/component.h"

namespace gr::LumoUiFramework {

struct UIEnvironment;

struct UIReferenceHeights {
    int tenXNinHeight = 720;     // 16:9 and the shapes between 16:10 and 2:1
    int tenXSixtenHeight = 800;  // exactly 16:10, and 2:1 or wider
    int fourXThreeHeight = 960;  // narrower than 16:10 (4:3 tablets)
};

// a >= 2.0: tenXSixtenHeight; 1.6 < a < 2.0: tenXNinHeight; a == 1.6: tenXSixtenHeight; otherwise
// (narrower, or not a number) fourXThreeHeight.
int referenceHeightForAspect(float aspect, const UIReferenceHeights& heights);

// The canvas scaler: the resolution the interface is laid out at before it is fitted to the window.
class CanvasScaler : public Component {
public:
    Vec2 referenceResolution{1280, 720};
};

class UIRootScaler : public Component {
public:
    // scaler must outlive this component.
    UIRootScaler(UIEnvironment& environment, CanvasScaler& canvasScaler)
        : scaler(canvasScaler), env_(environment) {}

    // The interface camera's size in pixels; none when no camera was assigned.
    std::optional<Vec2> uiCam;
    int tenXNinHeight = 720;
    int tenXSixtenHeight = 800;
    int fourXThreeHeight = 960;
    CanvasScaler& scaler;

    // Applies the rule now, keeping the reference width. Without a camera it logs
    // "Assign the UI Camera to uiCam field" and changes nothing.
    void Apply();

protected:
    void onEnable() override;

private:
    UIEnvironment& env_;
    bool started_ = false;
};

}  // namespace gr::LumoUiFramework
