/*
 * Answers the interface's requests for pictures by turning each name into the name the game art
 * uses and asking the art for it. Two names never reach the art: the dialog backdrop is made here
 * on first use and kept, and the chips' glow yields no picture.
 */
#include "apps/ginrummy/game/interface_pictures.h"

#include <array>

namespace gr {

namespace {

constexpr std::array<std::string_view, 7> kButtonColours = {"green",  "blue",   "red", "orange",
                                                            "yellow", "purple", "grey"};

struct Mapped {
    std::string_view from, to;
};
constexpr std::array<Mapped, 6> kMapped = {{
    {"button_close", "icon/close"},
    {"panel", "ui/panel"},
    {"toast_bg", "ui/toast_bg"},
    {"coin", "icon/coin"},
    {"chips", "icon/coin"},
    {"loading_wheel", "icon/timer_ring_75"},
}};

// The dimmed backdrop behind dialogs is a plain white square the style tints.
Image whiteSquare() {
    Image image;
    image.width = image.height = 4;
    // Sixteen pixels of four bytes, all 255: opaque white, which tinting turns into exactly the
    // tint colour.
    image.rgba.assign(4 * 4 * 4, 255);
    return image;
}

}  // namespace

// "button_red_pressed" becomes "ui/button_red_pressed". A button name without a listed colour,
// such as "button_close", falls through to the table, and a name found nowhere is returned
// unchanged.
std::string InterfacePictures::artName(std::string_view name) {
    if (name.starts_with("button_")) {
        std::string_view rest = name.substr(7);
        const bool pressed = rest.ends_with("_pressed");
        if (pressed) rest.remove_suffix(8);
        for (std::string_view colour : kButtonColours)
            if (rest == colour) return "ui/button_" + std::string(colour) + (pressed ? "_pressed" : "");
    }
    for (const Mapped& m : kMapped)
        if (m.from == name) return std::string(m.to);
    return std::string(name);
}

const Image* InterfacePictures::picture(std::string_view name) {
    if (name == "dialog_bg") {
        auto it = own_.find(name);
        if (it == own_.end()) it = own_.emplace(std::string(name), whiteSquare()).first;
        return &it->second;
    }
    // The art has no glow of that shape; the chips show without it.
    if (name == "chips_glow") return nullptr;
    const std::string art = artName(name);
    return art_.picture(art);
}

}  // namespace gr
