// A styled picture: the current skin's entry gives its picture (unless the element keeps its own) and its
// colour. An element without a style reports itself by name.
#pragma once

#include "ui/ui_styles.h"

namespace gr::LumoUiFramework {

class UIImage : public UIFramework {
public:
    // style must outlive the element.
    UIImage(UIEnvironment& environment, const UIImageStyle* imageStyle, bool keepOwnSprite = false)
        : UIFramework(&environment), style(imageStyle), overrideSprite(keepOwnSprite) {}

    const UIImageStyle* style;
    // Keep the picture set on the node (a loaded avatar) and take only the colour.
    bool overrideSprite = false;

    // The picture name shown (the node's picture content).
    std::string sprite() const;
    void UpdateGraphic();
    void UpdateUI() override;

protected:
    void onEnable() override;

private:
    bool started_ = false;
};

// A picture drawn outside the interface canvas (a table background) with a sprite-renderer style; a style
// without the current skin's entry reports itself and leaves the picture as it is.
class UISpriteRenderer : public UIFramework {
public:
    UISpriteRenderer(UIEnvironment& environment, const UISpriteRendererStyle* rendererStyle)
        : UIFramework(&environment), style(rendererStyle) {}

    const UISpriteRendererStyle* style;

    void UpdateGraphic();
    void UpdateUI() override;

protected:
    void onEnable() override;

private:
    bool started_ = false;
};

}  // namespace gr::LumoUiFramework
