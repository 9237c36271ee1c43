// Feeds any bytes to the markup rewriting and the line breaking: nothing may crash, the rewriting is stable,
// escaped player text still shows exactly as typed, and wrapped lines keep within their width unless a
// single character is wider.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/scene/text_markup.h"
#include "platform/sdl/text_layout.h"

namespace {

// Needs no fonts, so the same input gives the same layout on every run. At size 10 a character is
// 10 / 2 + 1 = 6 pixels wide.
class FixedMeasurer final : public gr::TextMeasurer {
public:
    int width(std::string_view text, const gr::MarkupStyle& style) override {
        int characters = 0;
        // Bytes of the form 10xxxxxx continue a UTF-8 character and add no width; in arbitrary
        // input a stray one therefore measures zero.
        for (char c : text) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
        return characters * static_cast<int>(style.size / 2 + 1);
    }
    gr::FontMetrics metrics(const gr::MarkupStyle& style) override {
        const int size = static_cast<int>(style.size);
        return {size, size / 4, size + 2};
    }
};

int codepoints(std::string_view text) {
    int n = 0;
    for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first two bytes choose the width and the overflow mode, the rest is the text. Exactly
    // two bytes give an empty text, which is a case too.
    if (size < 2) return 0;
    const int breakWidth = data[0];
    const auto overflow = static_cast<gr::TextOverflow>(data[1] % 3);
    const std::string_view input(reinterpret_cast<const char*>(data + 2), size - 2);

    const std::string normalized = gr::normalizeMarkup(input);
    // Rewriting text that is already rewritten must change nothing. Aborting is how a broken rule
    // reaches the fuzzer as a crash.
    if (gr::normalizeMarkup(normalized) != normalized) std::abort();

    std::string shown;
    for (const auto& run : gr::parseMarkup(gr::normalizeMarkup(gr::escapeMarkup(input)))) shown += run.text;
    if (shown != input) std::abort();

    FixedMeasurer measurer;
    gr::LayoutRequest request;
    request.markup = input;
    request.base.size = 10;
    request.overflow = overflow;
    request.breakWidth = breakWidth;
    request.boxWidth = breakWidth / 2;
    const gr::TextLayout layout = gr::layoutText(request, measurer);
    int top = 0;
    for (const gr::LaidOutLine& line : layout.lines) {
        // Lines must stack without gaps or overlap: each top is the sum of the heights before it,
        // and the final sum is checked against the layout's height.
        if (line.top != top || line.height < 0 || line.width > layout.width) std::abort();
        top += line.height;
        std::string text;
        for (const gr::LaidOutRun& run : line.runs) {
            if (run.x < 0 || run.x + run.width > layout.width) std::abort();
            text += run.text;
        }
        // With a break width of 3 even one 6-pixel character is too wide, so a line of one
        // character may exceed the limit; two or more may not.
        if (overflow == gr::TextOverflow::Wrap && breakWidth > 0 && line.width > breakWidth &&
            codepoints(text) > 1)
            std::abort();
    }
    if (top != layout.height) std::abort();
    return 0;
}
