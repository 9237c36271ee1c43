/*
 * Applies text styles to a node's text and shrinks the type until the words fit. Widths are
 * estimated from the advance tables below, and the fitting functions step the size down against
 * that estimate, for one line or for wrapped text. TextFitter remembers its last result to avoid
 * measuring again, and UIText and UITextFit run it in the late update while enabled. Styling
 * writes the full size, which the fitter then takes as its new starting point.
 */
#include "ui/ui_text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "platform/localization.h"
#include "platform/scene/node.h"
#include "platform/scheduler.h"
#include "ui/ui_environment.h"

namespace gr::LumoUiFramework {

TextContent* UIText::label() const {
    return node().text();
}

void UIText::UpdateGraphic() {
    if (styleAsset != nullptr) {
        const TextStyle* entry = styleAsset->currentStyle(skinIndex());
        // A skin without an entry leaves both the style and the node's text untouched, size
        // included.
        if (entry == nullptr) return;
        style = *entry;
    }
    TextContent* text = label();
    if (text == nullptr) return;
    text->color = style.normalColor;
    text->font = style.uiFontAsset;
    // The style is a set of bits: Bold with Underline is 5, and 5 & 4 is not zero, so the line is
    // drawn.
    text->underline = (static_cast<int>(style.fontStyle) & static_cast<int>(FontStyles::Underline)) != 0;
    RefreshFonts();
}

void UIText::RefreshFonts() {
    TextContent* text = label();
    if (text == nullptr) return;
    const bool english = env_ == nullptr || env_->localization.isDefaultLanguage();
    // Writes the unshrunk size; a running fitter sees that it differs from its own and shrinks
    // again from there.
    text->fontSize = localizedFontSize(english);
}

void UIText::UpdateUI() {
    // Does nothing on attach unless the flag is set; the first styling normally comes from
    // onEnable.
    if (modifyWhilePlaying()) UpdateGraphic();
}

void UIText::onEnable() {
    if (!started_) {
        started_ = true;
        // Only styled elements restyle themselves; a bare style holder leaves its text to the localized
        // label.
        if (env_ != nullptr) UpdateGraphic();
    }
    const TextContent* text = label();
    // Decided at each enabling, so a label whose overflow becomes Ellipsis while shown is not
    // fitted until it is enabled again.
    if (env_ == nullptr || text == nullptr || text->overflow != TextOverflow::Ellipsis) return;
    fitter_.Fit(node());
    fit_ = env_->scheduler.onUpdate(lifetime(), UpdateOrder::Late, [this](double) { fitter_.Fit(node()); });
}

void UIText::onDisable() {
    fit_ = {};
}

namespace {

// Advance widths of printable ASCII (space to '~') in the faces' units (2048 to the em).
constexpr std::array<std::uint16_t, 95> kSans = {
    651,  821,  942,  1716, 1303, 1946, 1597, 563,  799,  799,  1024, 1716, 651,  739,  651,  690,
    1303, 1303, 1303, 1303, 1303, 1303, 1303, 1303, 1303, 1303, 690,  690,  1716, 1716, 1716, 1087,
    2048, 1401, 1405, 1430, 1577, 1294, 1178, 1587, 1540, 604,  604,  1343, 1141, 1767, 1532, 1612,
    1235, 1612, 1423, 1300, 1251, 1499, 1401, 2025, 1403, 1251, 1403, 799,  690,  799,  1716, 1024,
    1024, 1255, 1300, 1126, 1300, 1260, 721,  1300, 1298, 569,  569,  1186, 569,  1995, 1298, 1253,
    1300, 1300, 842,  1067, 803,  1298, 1212, 1675, 1212, 1212, 1075, 1303, 690,  1303, 1716};
// Must keep the order and length of kSans, since both are indexed by character minus space: 'A' is
// entry 33 in each.
constexpr std::array<std::uint16_t, 95> kBold = {
    713,  876,  1069, 1716, 1425, 2052, 1798, 615,  934,  934,  1069, 1716, 780,  847,  780,  745,
    1425, 1425, 1425, 1425, 1425, 1425, 1425, 1425, 1425, 1425, 819,  819,  1716, 1716, 1716, 1212,
    2048, 1581, 1561, 1503, 1700, 1389, 1389, 1683, 1700, 760,  760,  1589, 1331, 2011, 1700, 1741,
    1499, 1741, 1565, 1475, 1425, 1663, 1581, 2228, 1581, 1520, 1436, 934,  745,  934,  1716, 1024,
    1024, 1382, 1466, 1214, 1466, 1389, 891,  1466, 1458, 702,  702,  1362, 702,  2134, 1458, 1407,
    1466, 1466, 1010, 1219, 979,  1458, 1335, 1786, 1333, 1335, 1227, 1425, 745,  1425, 1716};
// The letters U+00C0..U+00FF are about as wide as their base letters.
constexpr std::string_view kLatin1Base = "AAAAAAMCEEEEIIIIDNOOOOO+OUUUUYPBaaaaaamceeeeiiiidnooooo+ouuuuypy";
// Margin for kerning-free rounding and the faces' side bearings.
constexpr float kGenerosity = 1.05f;
// The faces' line spacing, in ems, with a little to spare.
constexpr float kLineSkip = 1.2f;

// Reads one UTF-8 code point at i, which must be inside the text, and moves i past it. The bytes
// C3 A9 give one extra byte, 0xC3 & 0x1F = 3, then 3 << 6 | 0x29 = 0xE9. A byte that cannot lead a
// sequence is returned as its own value.
std::uint32_t nextCodePoint(std::string_view text, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    int extra = lead < 0x80           ? 0
                : (lead >> 5) == 0x6  ? 1
                : (lead >> 4) == 0xE  ? 2
                : (lead >> 3) == 0x1E ? 3
                                      : 0;
    std::uint32_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
    ++i;
    // Stops at the end of the text or at a byte that is not a continuation, so a cut sequence
    // neither reads past the end nor swallows the next character.
    for (; extra > 0 && i < text.size() && (byte(i) & 0xC0) == 0x80; --extra, ++i)
        cp = (cp << 6) | (byte(i) & 0x3F);
    return cp;
}

}  // namespace

float estimatedTextWidth(std::string_view text, std::string_view font, float fontSize) {
    const bool bold = font.find("Bold") != std::string_view::npos;
    const auto& table = bold ? kBold : kSans;
    const auto advance = [&](char c) { return static_cast<float>(table[static_cast<std::size_t>(c - ' ')]); };
    float units = 0;
    for (std::size_t i = 0; i < text.size();) {
        // A tag draws nothing of its own.
        if (text[i] == '<') {
            const std::size_t close = text.find('>', i);
            // Only a closed tag with something other than a space after '<' is skipped: "<b>" adds
            // no width, while "<>" and "a < b > c" are measured as written.
            if (close != std::string_view::npos && close > i + 1 && text[i + 1] != ' ') {
                i = close + 1;
                continue;
            }
        }
        const std::uint32_t cp = nextCodePoint(text, i);
        // Control characters such as a newline add nothing. U+00E9 takes the width of
        // kLatin1Base[41], which is 'e'.
        if (cp >= 0x20 && cp < 0x7F)
            units += advance(static_cast<char>(cp));
        else if (cp >= 0xC0 && cp <= 0xFF)
            units += advance(kLatin1Base[cp - 0xC0]);
        else if (cp >= 0x20)
            units += advance('M');  // anything else: as wide as the widest common letter
    }
    // One 'A' in the regular face at size 24 gives 1401 / 2048 * 24 * 1.05, about 17.2 units.
    return units / 2048.0f * fontSize * kGenerosity;
}

float fittedFontSize(std::string_view text, std::string_view font, float fontSize, float width,
                     float minSize) {
    float size = fontSize;
    while (size > minSize && estimatedTextWidth(text, font, size) > width) size -= 0.5f;
    // The last half step can land below the floor: 14.5 with a floor of 14.3 goes to 14.0 and is
    // raised to 14.3. A fontSize already under minSize is raised too, so callers wanting no growth
    // must pass a lower floor.
    return std::max(size, minSize);
}

float estimatedWrappedHeight(std::string_view text, std::string_view font, float fontSize, float width) {
    // Also catches a width that is not a number. The height of 0 then counts as fitting, so
    // fittedWrappedFontSize leaves the size alone.
    if (!(width > 0)) return 0;
    const float space = estimatedTextWidth(" ", font, fontSize);
    int lines = 0;
    std::size_t start = 0;
    // The comparison includes the end, so an empty text counts as one line and a trailing newline
    // adds an empty one.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view paragraph = text.substr(start, end - start);
        // Breaks between words as the renderer does; a word wider than the line takes lines of its own.
        int paragraphLines = 1;
        float line = 0;
        std::size_t w = 0;
        while (w < paragraph.size()) {
            const std::size_t next = std::min(paragraph.find(' ', w), paragraph.size());
            const float word = estimatedTextWidth(paragraph.substr(w, next - w), font, fontSize);
            // The space before the word counts toward the limit but is not carried to the new
            // line.
            if (line > 0 && line + space + word > width) {
                ++paragraphLines;
                line = 0;
            }
            // With a width of 100, a word of 250 adds two lines and leaves 50 on the last, where
            // the next word continues.
            if (line == 0 && word > width) {
                paragraphLines += static_cast<int>(word / width);
                line = std::fmod(word, width);
            } else {
                line += (line > 0 ? space : 0) + word;
            }
            // Double spaces produce an empty word between them, which adds one more space width;
            // at the start of a line it adds nothing.
            w = next + 1;
        }
        lines += paragraphLines;
        start = end + 1;
    }
    return static_cast<float>(lines) * fontSize * kLineSkip;
}

float fittedWrappedFontSize(std::string_view text, std::string_view font, float fontSize, Vec2 box,
                            float minSize) {
    // Each step is measured afresh, because smaller type lowers the lines and may also put more
    // words on each.
    float size = fontSize;
    while (size > minSize && estimatedWrappedHeight(text, font, size, box.x) > box.y) size -= 0.5f;
    return std::max(size, minSize);
}

void UITextFit::onEnable() {
    Fit();
    update_ = scheduler_.onUpdate(lifetime(), UpdateOrder::Late, [this](double) { Fit(); });
}

void UITextFit::onDisable() {
    update_ = {};
}

void TextFitter::Fit(Node& node) {
    TextContent* text = node.text();
    if (text == nullptr) return;
    // A size set by anyone but the fit (a language change restyling the label) is the new base.
    if (text->fontSize != applied_) base_ = text->fontSize;
    // Padding is taken off the one-line width only; the wrapped box below uses the wrap width or
    // the full node width.
    const float width = std::max(0.0f, node.size().x - padding_);
    // Skips the measuring when words, width and size are as the last fit left them. Since applied_
    // starts at -1, a first call with a normal size gets past this.
    if (text->text == words_ && width == width_ && text->fontSize == applied_) return;
    words_ = text->text;
    width_ = width;
    // A base of 30 gives a floor of 18, and a base of 20 gives 14 rather than 12. A base of 10
    // keeps 10, so small type is never enlarged.
    const float floor = std::min(base_, std::max(kMinimumSize, base_ * kFloorShare));
    if (text->overflow == TextOverflow::Wrap) {
        const Vec2 box{text->wrapWidth > 0 ? text->wrapWidth : node.size().x, node.size().y};
        applied_ = fittedWrappedFontSize(text->text, text->font, base_, box, floor);
    } else {
        // Starts from base_ and not from the shrunken size, so the type grows back when the words
        // get shorter.
        applied_ = fittedFontSize(text->text, text->font, base_, width, floor);
    }
    // The next call compares against this value to tell its own size from one written by styling.
    text->fontSize = applied_;
}

}  // namespace gr::LumoUiFramework
