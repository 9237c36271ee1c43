/*
 * Builds the dialog layer as a tree of nodes: small helpers each make one picture, text or button
 * node, and buildDialogLayer places them under a root that carries the Dialog. Node names matter
 * as much as positions, since the Dialog finds its parts by child path. The caller owns the
 * returned root, and the tree is complete before the Dialog is added to it.
 */
#include "ui/dialog_layout.h"

#include <string>

#include "platform/scene/node.h"
#include "platform/scene/scene_tree.h"
#include "ui/dialog.h"
#include "ui/ui_button.h"
#include "ui/ui_data.h"
#include "ui/ui_image.h"
#include "ui/ui_text.h"

namespace gr::LumoUiFramework {

namespace {

constexpr Vec2 kCanvas = SceneTree::kCanvasSize;
constexpr Vec2 kCentre{kCanvas.x / 2, kCanvas.y / 2};

Node& imageNode(UIEnvironment& env, const UIData& styles, Node& parent, std::string name,
                std::string_view style, Vec2 position, Vec2 size) {
    Node& n = parent.createChild(std::move(name));
    n.setPosition(position);
    n.setSize(size);
    n.setContent(PictureContent{});
    n.addComponent<UIImage>(env, styles.imageStyle(style));
    return n;
}

Node& textNode(UIEnvironment& env, const UIData& styles, Node& parent, std::string name,
               std::string_view style, Vec2 position, Vec2 size,
               TextOverflow overflow = TextOverflow::Ellipsis) {
    Node& n = parent.createChild(std::move(name));
    n.setPosition(position);
    n.setSize(size);
    TextContent text;
    text.hAlign = HAlign::Center;
    text.overflow = overflow;
    n.setContent(text);
    n.addComponent<UIText>(env, styles.textStyle(style), true);
    return n;
}

Node& buttonNode(UIEnvironment& env, const UIData& styles, Node& parent, std::string name,
                 std::string_view style, Vec2 position, float width, bool withLabel = true) {
    Node& n = parent.createChild(std::move(name));
    n.setPosition(position);
    n.setSize({width, 84});
    n.setContent(PictureContent{});
    // The label keeps 12 units free at either side: a 260 wide button gets a 236 wide label.
    // Square buttons that show only a picture pass withLabel = false.
    if (withLabel) textNode(env, styles, n, "Label", Styles::ButtonText, {0, 0}, {width - 24, 60});
    n.addComponent<UIButton>(env, styles.buttonStyle(style));
    return n;
}

// A full-canvas node whose rectangle takes every touch, so nothing below it reacts.
Node& backdrop(UIEnvironment& env, const UIData& styles, Node& parent, std::string name) {
    Node& n = imageNode(env, styles, parent, std::move(name), Styles::DialogBackground, {0, 0}, kCanvas);
    // With the corner as pivot, position {0, 0} lines the rectangle up with the root, and children
    // are placed in canvas units, which is why the panel sits at kCentre.
    n.setPivot({0, 0});
    n.setRaycastTarget(true);
    return n;
}

}  // namespace

std::unique_ptr<Node> buildDialogLayer(UIEnvironment& env, const UIData& styles) {
    auto root = std::make_unique<Node>("DialogLayer");
    root->setPivot({0, 0});
    root->setSize(kCanvas);

    // The names from here on are lookup paths: this one and "DialogPanel" together must match
    // Dialog::kPanel, so a rename has to be made in both places.
    Node& screen = backdrop(env, styles, *root, Dialog::kDialogScreen);
    Node& panel = imageNode(env, styles, screen, "DialogPanel", Styles::Panel, kCentre, {760, 440});
    panel.setRaycastTarget(true);
    textNode(env, styles, panel, "Title", Styles::TitleText, {0, 160}, {680, 64});
    textNode(env, styles, panel, "Body", Styles::BodyText, {0, 20}, {680, 200}, TextOverflow::Wrap);
    // OK sits in the middle of the row where yes and no stand. With centred buttons it covers x
    // -130 to 130, while yes covers -300 to -40 and no 40 to 300, so the single button and the
    // pair cannot be shown together.
    buttonNode(env, styles, panel, "OkButton", Styles::GreenButton, {0, -150}, 260);
    buttonNode(env, styles, panel, "YesButton", Styles::GreenButton, {-170, -150}, 260);
    buttonNode(env, styles, panel, "NoButton", Styles::RedButton, {170, -150}, 260);
    Node& close = buttonNode(env, styles, panel, "CancelButton", Styles::CloseButton, {350, 190}, 64, false);
    // buttonNode gives a fixed height of 84, so the square buttons set their size again.
    close.setSize({64, 64});

    Node& loading = backdrop(env, styles, *root, "LoadingScreen");
    imageNode(env, styles, loading, "LoadingWheel", Styles::LoadingWheel, {kCentre.x, kCentre.y + 40},
              {96, 96});
    textNode(env, styles, loading, "LoadingText", Styles::BodyText, {kCentre.x, kCentre.y - 60}, {900, 60});
    Node& cancel = buttonNode(env, styles, loading, "CancelLoadingButton", Styles::CloseButton,
                              {kCanvas.x - 70, kCanvas.y - 70}, 64, false);
    cancel.setSize({64, 64});

    // Above the player's hand, which a toast at the foot of the canvas would cover; a long text wraps to
    // a second line rather than running off the box.
    Node& toast =
        imageNode(env, styles, *root, "ToastScreen", Styles::ToastBackground, {kCentre.x, 255}, {1000, 110});
    textNode(env, styles, toast, "ToastText", Styles::BodyText, {0, 0}, {950, 96}, TextOverflow::Wrap);

    // The Dialog goes on last, when the nodes it looks up exist; DialogBox asks usable() before
    // the layer is put into the scene.
    root->addComponent<Dialog>(env);
    return root;
}

}  // namespace gr::LumoUiFramework
