// The pictures the window draws: the game art, whose names the interface's built-in styles and clips use
// directly, seen through the one source the window, its tests and the frame bench share.
#pragma once

#include <string_view>

#include "platform/picture.h"

namespace gr {

class InterfacePictures final : public PictureSource {
public:
    // art must outlive this source.
    explicit InterfacePictures(PictureSource& art) : art_(art) {}

    const Image* picture(std::string_view name) override { return art_.picture(name); }

private:
    PictureSource& art_;
};

}  // namespace gr
