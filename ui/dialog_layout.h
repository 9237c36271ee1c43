// The standard dialog layer as plain nodes: a dimmed backdrop with the panel (title, body, OK, yes, no and
// close buttons), the loading overlay (wheel, text, cancel) and the toast, with a Dialog on the root.
// Placed in canvas units over the 1280 x 720 canvas.
#pragma once

#include <memory>

namespace gr {
class Node;
namespace LumoUiFramework {

struct UIEnvironment;
struct UIData;

// Buttons, images and texts draw with the named records of styles; both must outlive the layer.
std::unique_ptr<Node> buildDialogLayer(UIEnvironment& environment, const UIData& styles);

}  // namespace LumoUiFramework
}  // namespace gr
