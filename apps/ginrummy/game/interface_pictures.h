// The pictures the window draws: the game art under its own names, plus the names the interface's
// built-in styles and clips ask for ("button_green", "panel", "dialog_bg", "coin"...), which are mapped to
// the art's pictures, or for the plain backdrop drawn here.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "platform/picture.h"

namespace gr {

class InterfacePictures final : public PictureSource {
public:
    // art must outlive this source.
    explicit InterfacePictures(PictureSource& art) : art_(art) {}

    const Image* picture(std::string_view name) override;

    // The art's name for an interface name; the name itself when it is the art's own.
    static std::string artName(std::string_view name);

private:
    PictureSource& art_;
    std::map<std::string, Image, std::less<>> own_;
};

}  // namespace gr
