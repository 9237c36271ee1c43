// The picture header reader survives any bytes and reports only sizes a picture can have.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/picture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto header = gr::peekPictureHeader(std::span(data, size));
    if (header && (header->size.width <= 0 || header->size.height <= 0)) std::abort();
    return 0;
}
