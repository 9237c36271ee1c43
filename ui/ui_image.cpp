/*
 * Applies the current skin's picture and colour to a node, on the first enable and again on
 * UpdateUI while modifyWhilePlaying allows it. Both element types share applyImage and leave the
 * node untouched when the style or its entry is missing.
 */
#include "ui/ui_image.h"

#include "platform/scene/node.h"
#include "ui/ui_environment.h"

namespace gr::LumoUiFramework {

namespace {
// Existing picture content is edited in place, which preserves its other fields; new content is
// made only when the node has none. The colour is applied even when the picture is kept.
void applyImage(Node& n, const ImageStyle& entry, bool keepPicture) {
    if (!keepPicture) {
        if (PictureContent* picture = n.picture())
            picture->picture = entry.sprite;
        else
            n.setContent(PictureContent{entry.sprite, {}, Color::white()});
    }
    n.setColor(entry.normalColor);
}
}  // namespace

// Reads the node rather than the style, so a picture kept through overrideSprite is reported too.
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
    applyImage(node(), *entry, overrideSprite);
}

void UIImage::UpdateUI() {
    if (modifyWhilePlaying()) UpdateGraphic();
}

void UIImage::onEnable() {
    if (started_) return;
    started_ = true;
    UpdateGraphic();
}

void UISpriteRenderer::UpdateGraphic() {
    if (style == nullptr) {
        log("Style asset is not assigned to " + node().name());
        return;
    }
    const ImageStyle* entry = style->currentStyle(skinIndex(), env_->game);
    if (entry == nullptr) return;
    // Passes false because this element has no option to keep its own picture.
    applyImage(node(), *entry, false);
}

void UISpriteRenderer::UpdateUI() {
    if (modifyWhilePlaying()) UpdateGraphic();
}

void UISpriteRenderer::onEnable() {
    if (started_) return;
    started_ = true;
    UpdateGraphic();
}

}  // namespace gr::LumoUiFramework
