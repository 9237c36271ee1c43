#include "ui/ui_image.h"

#include "platform/scene/node.h"

namespace gr::LumoUiFramework {

std::string UIImage::sprite() const {
    const PictureContent* picture = node().picture();
    return picture != nullptr ? picture->picture : std::string();
}

void UIImage::UpdateGraphic() {
    if (style == nullptr) {
        log("Style asset is not assigned to " + node().name());
        return;
    }
    const ImageStyle* entry = style->currentStyle(skinIndex());
    if (entry == nullptr) return;
    if (!overrideSprite) {
        if (PictureContent* picture = node().picture())
            picture->picture = entry->sprite;
        else
            node().setContent(PictureContent{entry->sprite, {}, Color::white()});
    }
    node().setColor(entry->normalColor);
}

void UIImage::UpdateUI() {
    if (modifyWhilePlaying()) UpdateGraphic();
}

void UIImage::onEnable() {
    if (started_) return;
    started_ = true;
    UpdateGraphic();
}

}  // namespace gr::LumoUiFramework
