// PNG and JPEG files from outside decoded with SDL_image, after their announced size has been checked.
#pragma once

#include "platform/picture.h"

namespace gr {

class SdlPictureDecoder final : public PictureDecoder {
public:
    DecodedPicture decode(std::span<const std::uint8_t> bytes, const PictureLimits& limits) const override;
};

}  // namespace gr
