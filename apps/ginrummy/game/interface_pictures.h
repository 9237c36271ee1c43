// The pictures the window draws: the game art, whose names the interface's built-in styles and clips use
// directly, seen through the one source the window, its tests and the frame bench share.
#pragma once

#include <string>
#include <string_view>

#include "platform/picture.h"

namespace gr {

class InterfacePictures final : public PictureSource {
public:
    // art must outlive this source.
    explicit InterfacePictures(PictureSource& art) : art_(art) {}

    const Image* picture(std::string_view name) override { return art_.picture(name); }
    std::string pictureKey(std::string_view name) override { return art_.pictureKey(name); }
    void release(std::string_view name) override { art_.release(name); }

private:
    PictureSource& art_;
};

}  // namespace gr
