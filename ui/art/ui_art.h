// The interface pictures: buttons in several colours (normal and pressed), panels and dialog backgrounds,
// the felt table backgrounds and the icons of the table and the menus.
#pragma once

#include <optional>
#include <string_view>

#include "platform/picture.h"

namespace gr {

// Button colours by name: "green", "blue", "red", "orange", "yellow", "purple", "grey".
bool isButtonColour(std::string_view colour);
Image makeButton(std::string_view colour, bool pressed);

Image makePanel();             // dark, translucent, rounded, light border: HUD and list panels
Image makeWindowPanel();       // opaque rounded panel with a light border: the windows over a page
Image makeBarTrack();          // 200 x 16 dark pill with a light edge: the empty part of a progress bar
Image makeBarFill();           // 200 x 16 golden pill: the filled part, scaled to the progress
Image makeDialogBackground();  // cream card with gold border and a header band
Image makeToastBackground();   // small dark pill
Image makeShade();             // plain white square, tinted to dim what lies under a dialog
Image makeFelt(int variant);   // 0 green, 1 blue, 2 wine; 1280 x 720 canvas units at one pixel each

// Icons, 64 x 64 units: "coin", "deck_badge", "timer_ring", "knock", "settings", "back", "music_on",
// "music_off", "sfx_on", "sfx_off", "chat", "pause", "close", "add_friend", "coin_shine", "chips",
// "chips_glow", "loading"; nullopt for other names.
std::optional<Image> makeIcon(std::string_view name);
// The turn timer's ring with `percent` (0..100) of it left, running clockwise from the top.
Image makeTimerRing(int percent);

}  // namespace gr
