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

}  // namespace gr::LumoUiFramework
