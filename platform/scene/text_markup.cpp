/*
 * Turns text with inline tags into runs of plain text, each with one look. Parser scans the markup
 * once, from left to right: a bracketed piece that apply() accepts changes the open-tag state and
 * is dropped, while anything it refuses stays in the text as written. Each stretch of text is
 * emitted with the look that held before the next accepted tag. parseMarkup() collects these
 * pieces as runs, stripMarkup() keeps only their text, and escapeMarkup() does the reverse job,
 * wrapping plain text so that the same scan gives it back unchanged.
 */
#include "platform/scene/text_markup.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

namespace gr {

namespace {

// A tag longer than this is not one of ours; it stays text.
constexpr std::size_t kMaxTagLength = 48;
constexpr std::string_view kNoparseOpen = "<noparse>";
constexpr std::string_view kNoparseEnd = "</noparse>";

// Changes ASCII letters only and ignores the locale, so the bytes of multi-byte UTF-8 characters
// pass through untouched.
char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// Removes one pair of matching quotes, single or double. A lone or mismatched quote stays and
// makes the value parsers refuse the value.
std::string_view unquote(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

// A plain decimal number: digits with an optional fraction, at most six digits before the point.
std::optional<float> parseNumber(std::string_view v) {
    if (v.empty()) return std::nullopt;
    float whole = 0, scale = 1, fraction = 0;
    std::size_t i = 0, digits = 0;
    for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i, ++digits) {
        // A seventh digit refuses the whole number instead of cutting it short.
        if (digits >= 6) return std::nullopt;
        whole = whole * 10 + static_cast<float>(v[i] - '0');
    }
    std::size_t fractionDigits = 0;
    if (i < v.size() && v[i] == '.') {
        for (++i; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i, ++fractionDigits) {
            if (fractionDigits >= 6) return std::nullopt;
            // Each further digit weighs a tenth of the one before: 12.25 gives whole 12 and
            // fraction 0.2 + 0.05.
            scale /= 10;
            fraction += static_cast<float>(v[i] - '0') * scale;
        }
    }
    // Leftover characters refuse the value, so 12px is no number. The digit count refuses a lone
    // point, while .5 and 5. both pass.
    if (i != v.size() || digits + fractionDigits == 0) return std::nullopt;
    return whole + fraction;
}

// A sign makes the size relative to the current one and a percent sign scales it. From a current
// size of 20, +4 gives 24 and 150% gives 30, before the clamp. A sign and a percent sign together
// are refused, since the percent sign is left over for parseNumber().
std::optional<float> parseSize(std::string_view v, float current) {
    v = unquote(v);
    std::optional<float> result;
    if (!v.empty() && (v.front() == '+' || v.front() == '-')) {
        const auto n = parseNumber(v.substr(1));
        if (n) result = v.front() == '+' ? current + *n : current - *n;
    } else if (!v.empty() && v.back() == '%') {
        const auto n = parseNumber(v.substr(0, v.size() - 1));
        if (n) result = current * *n / 100.0f;
    } else {
        result = parseNumber(v);
    }
    if (!result) return std::nullopt;
    // Out-of-range sizes are pulled in, not refused: -30 from a current size of 20 gives -10 and
    // ends as 0.
    return std::clamp(*result, 0.0f, kMaxMarkupSize);
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = lower(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

struct NamedColor {
    std::string_view name;
    unsigned rgb;
};
// The array length is written out, so adding a row means raising it too; with more rows than it
// states the table doesn't compile.
constexpr std::array<NamedColor, 17> kNamedColors{{{"black", 0x000000},
                                                   {"white", 0xffffff},
                                                   {"red", 0xff0000},
                                                   {"green", 0x008000},
                                                   {"lime", 0x00ff00},
                                                   {"blue", 0x0000ff},
                                                   {"yellow", 0xffff00},
                                                   {"orange", 0xffa500},
                                                   {"purple", 0x800080},
                                                   {"cyan", 0x00ffff},
                                                   {"aqua", 0x00ffff},
                                                   {"magenta", 0xff00ff},
                                                   {"grey", 0x808080},
                                                   {"gray", 0x808080},
                                                   {"brown", 0xa52a2a},
                                                   {"navy", 0x000080},
                                                   {"silver", 0xc0c0c0}}};

std::optional<Color> parseColor(std::string_view v) {
    v = unquote(v);
    if (v.empty()) return std::nullopt;
    if (v.front() != '#') {
        for (const NamedColor& named : kNamedColors)
            if (equalsIgnoreCase(v, named.name)) return Color::rgb(named.rgb);
        return std::nullopt;
    }
    const std::string_view hex = v.substr(1);
    // Three or four digits are the short form, six or eight the long one; the fourth channel,
    // where given, is alpha.
    if (hex.size() != 3 && hex.size() != 4 && hex.size() != 6 && hex.size() != 8) return std::nullopt;
    std::array<int, 8> digits{};
    for (std::size_t i = 0; i < hex.size(); ++i)
        if ((digits[i] = hexDigit(hex[i])) < 0) return std::nullopt;
    // Alpha starts at 255, so forms without an alpha digit come out opaque.
    std::array<int, 4> channels{0, 0, 0, 255};
    const bool shortForm = hex.size() <= 4;
    const std::size_t count = shortForm ? hex.size() : hex.size() / 2;
    // In the short form a digit stands for itself twice, which is a multiplication by 17: #f80
    // gives 255, 136 and 0. In the long form two digits make a channel, so 80 gives 8 * 16 + 0 =
    // 128.
    for (std::size_t c = 0; c < count; ++c)
        channels[c] = shortForm ? digits[c] * 17 : digits[2 * c] * 16 + digits[2 * c + 1];
    return Color{static_cast<float>(channels[0]) / 255.0f, static_cast<float>(channels[1]) / 255.0f,
                 static_cast<float>(channels[2]) / 255.0f, static_cast<float>(channels[3]) / 255.0f};
}

std::optional<HAlign> parseAlign(std::string_view v) {
    v = unquote(v);
    if (equalsIgnoreCase(v, "left")) return HAlign::Left;
    if (equalsIgnoreCase(v, "center") || equalsIgnoreCase(v, "centre")) return HAlign::Center;
    if (equalsIgnoreCase(v, "right")) return HAlign::Right;
    if (equalsIgnoreCase(v, "justified")) return HAlign::Justified;
    return std::nullopt;
}

// Both views point into the markup being parsed, so a Tag must not outlive it. A missing value
// differs from an empty one: only a tag with an equals sign has a value.
struct Tag {
    bool closing = false;
    std::string_view name;
    std::optional<std::string_view> value;
};

// The inside of <...>: an optional '/', a name of letters, then '=' and a value or nothing. A trailing '/'
// is allowed for <br/>.
std::optional<Tag> splitTag(std::string_view body) {
    Tag tag;
    if (!body.empty() && body.front() == '/') {
        tag.closing = true;
        body.remove_prefix(1);
    }
    std::size_t n = 0;
    while (n < body.size() && lower(body[n]) >= 'a' && lower(body[n]) <= 'z') ++n;
    if (n == 0) return std::nullopt;
    tag.name = body.substr(0, n);
    std::string_view rest = body.substr(n);
    if (rest.empty() || rest == "/") return tag;
    // The equals sign must follow the name directly, and a closing tag takes no value; anything
    // else leaves the piece as text.
    if (rest.front() != '=' || tag.closing) return std::nullopt;
    // The game writes values as <align="right" >: blanks before '>' and quotes around the value are allowed.
    std::string_view value = rest.substr(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    // Only double quotes go here; single ones are left for unquote() in the value parsers.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    tag.value = value;
    return tag;
}

// Walks the markup keeping the open tags; emit() gets each piece of shown text with the look it has.
class Parser {
  public:
    // The open-tag state is never reset, so each text needs a Parser of its own.
    explicit Parser(const MarkupStyle& base) : base_(base) {}

    template <typename Emit>
    void run(std::string_view markup, Emit&& emit) {
        std::size_t i = 0;
        // Start of the text not yet emitted. It moves only past an accepted tag, so refused pieces
        // come out together with the text around them.
        std::size_t textStart = 0;
        while (i < markup.size()) {
            if (noparse_) {
                const std::size_t close = findNoparseEnd(markup, i);
                // With no closing tag the loop ends here, and the last emit of this method shows
                // the whole rest as text, tags included.
                if (close == std::string_view::npos) break;
                if (close > textStart) emit(markup.substr(textStart, close - textStart), current());
                noparse_ = false;
                i = textStart = close + kNoparseEnd.size();
                continue;
            }
            if (markup[i] != '<') {
                ++i;
                continue;
            }
            // Looking for either bracket lets a second opening one end the search: the first is
            // then plain text and the second gets its own try as a tag.
            const std::size_t end = markup.find_first_of("<>", i + 1);
            if (end == std::string_view::npos || markup[end] == '<' || end - i - 1 > kMaxTagLength) {
                ++i;  // a lone '<' is text
                continue;
            }
            // Read before apply() changes the stacks, because the text in front of a tag keeps the
            // look it had until then.
            const MarkupStyle before = current();
            std::string_view insert;
            if (!apply(markup.substr(i + 1, end - i - 1), insert)) {
                ++i;
                continue;
            }
            // The pending text goes out before the insert, so a line break lands between the text
            // on its two sides.
            if (i > textStart) emit(markup.substr(textStart, i - textStart), before);
            if (!insert.empty()) emit(insert, current());
            i = end + 1;
            textStart = i;
        }
        if (markup.size() > textStart) emit(markup.substr(textStart), current());
    }

  private:
    static std::size_t findNoparseEnd(std::string_view markup, std::size_t from) {
        for (std::size_t at = markup.find('<', from); at != std::string_view::npos;
             at = markup.find('<', at + 1))
            if (equalsIgnoreCase(markup.substr(at, kNoparseEnd.size()), kNoparseEnd)) return at;
        return std::string_view::npos;
    }

    // The innermost open size, colour and alignment win over the base. Bold, italic and underline
    // are joined with the base instead, so tags can add them but not take them away from a base
    // that has them.
    MarkupStyle current() const {
        MarkupStyle s = base_;
        if (!sizes_.empty()) s.size = sizes_.back();
        if (!colors_.empty()) s.color = colors_.back();
        if (!aligns_.empty()) s.align = aligns_.back();
        s.bold = s.bold || bold_ > 0;
        s.italic = s.italic || italic_ > 0;
        s.underline = s.underline || underline_ > 0;
        return s;
    }

    // Applies one tag; false when it is not a well-formed tag of ours (then it stays text).
    bool apply(std::string_view body, std::string_view& insert) {
        // The short colour form <#RRGGBB> opens a colour that </color> closes.
        if (!body.empty() && body.front() == '#') {
            // The body still has its leading #, which sends parseColor() to the hex branch; colour
            // names can't get in this way.
            const auto color = parseColor(body);
            if (!color) return false;
            colors_.push_back(*color);
            return true;
        }
        const auto tag = splitTag(body);
        if (!tag) return false;
        const std::string_view name = tag->name;
        if (equalsIgnoreCase(name, "br")) {
            if (tag->closing || tag->value) return false;
            // A view of a string literal, so it stays valid after this method returns.
            insert = "\n";
            return true;
        }
        if (equalsIgnoreCase(name, "noparse")) {
            if (tag->closing || tag->value) return false;  // a closing one here has nothing open
            // Takes effect on the next turn of the loop in run(). Tags already open stay in force,
            // so the literal text keeps their look.
            noparse_ = true;
            return true;
        }
        if (equalsIgnoreCase(name, "b")) return toggle(*tag, bold_);
        if (equalsIgnoreCase(name, "i")) return toggle(*tag, italic_);
        if (equalsIgnoreCase(name, "u")) return toggle(*tag, underline_);
        if (equalsIgnoreCase(name, "size")) {
            // Each kind has its own stack or counter, so tags of different kinds may close in any
            // order: closing bold inside an open size leaves the size as it is.
            if (tag->closing) return pop(sizes_);
            if (!tag->value) return false;
            // Relative to the innermost open size, not to the base: with a base of 40, two nested
            // 50% tags give 20 and then 10, before any clamp.
            const auto size = parseSize(*tag->value, current().size);
            if (!size) return false;
            sizes_.push_back(*size);
            return true;
        }
        if (equalsIgnoreCase(name, "color")) {
            if (tag->closing) return pop(colors_);
            if (!tag->value) return false;
            const auto color = parseColor(*tag->value);
            if (!color) return false;
            colors_.push_back(*color);
            return true;
        }
        if (equalsIgnoreCase(name, "align")) {
            if (tag->closing) return pop(aligns_);
            if (!tag->value) return false;
            const auto align = parseAlign(*tag->value);
            if (!align) return false;
            aligns_.push_back(*align);
            return true;
        }
        return false;
    }

    // Counts depth instead of setting a flag, so after two opening tags one closing tag still
    // leaves the style on. A closing tag with nothing open returns false and so stays visible as
    // text.
    static bool toggle(const Tag& tag, int& depth) {
        if (tag.value) return false;
        if (!tag.closing) {
            ++depth;
            return true;
        }
        if (depth == 0) return false;
        --depth;
        return true;
    }

    template <typename T>
    static bool pop(std::vector<T>& stack) {
        // As in toggle(), a closing tag with nothing open is refused and stays text; this also
        // keeps pop_back off an empty vector.
        if (stack.empty()) return false;
        stack.pop_back();
        return true;
    }

    MarkupStyle base_;
    std::vector<float> sizes_;
    std::vector<Color> colors_;
    std::vector<HAlign> aligns_;
    int bold_ = 0, italic_ = 0, underline_ = 0;
    bool noparse_ = false;
};

}  // namespace

std::vector<TextRun> parseMarkup(std::string_view markup, const MarkupStyle& base) {
    std::vector<TextRun> runs;
    Parser(base).run(markup, [&](std::string_view text, const MarkupStyle& style) {
        if (text.empty()) return;
        // Neighbours with the same look are merged, so a tag that changes nothing visible doesn't
        // split a run: a, a line break tag and b are emitted as three pieces but become one run.
        // The runs own their text and don't depend on the markup afterwards.
        if (!runs.empty() && runs.back().style == style)
            runs.back().text.append(text);
        else
            runs.push_back({std::string(text), style});
    });
    return runs;
}

std::string stripMarkup(std::string_view markup) {
    std::string out;
    // The base style doesn't matter, since the look of each piece is ignored. Line break tags
    // still become newlines, and refused tags stay in the result.
    Parser(MarkupStyle{}).run(markup, [&](std::string_view text, const MarkupStyle&) { out.append(text); });
    return out;
}

std::string escapeMarkup(std::string_view text) {
    std::string out(kNoparseOpen);
    // Inside, only "</noparse>" means anything. Each one is closed out and written where no noparse is
    // open, which leaves it as text, then the literal part goes on.
    std::size_t from = 0;
    for (std::size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
        if (!equalsIgnoreCase(text.substr(at, kNoparseEnd.size()), kNoparseEnd)) continue;
        out.append(text.substr(from, at - from));
        out.append(kNoparseEnd);
        // Copied from the input, not from the constant, so its upper and lower case survive. When
        // parsed, the end tag just before it has closed the literal part, so apply() refuses this
        // one and it is shown.
        out.append(text.substr(at, kNoparseEnd.size()));
        out.append(kNoparseOpen);
        from = at + kNoparseEnd.size();
        // The loop step searches from at + 1, which is then exactly from, so an end tag directly
        // after this one is found as well.
        at = from - 1;
    }
    // When the text ends with an end tag, from equals its size and substr gives an empty piece,
    // which is valid.
    out.append(text.substr(from));
    out.append(kNoparseEnd);
    return out;
}

// The look that text has outside any tag; its font size is what relative sizes start from. Bold
// and italic keep the defaults of MarkupStyle, as they are not taken from the content here.
MarkupStyle baseStyle(const TextContent& text) {
    MarkupStyle style;
    style.size = text.fontSize;
    style.color = text.color;
    style.underline = text.underline;
    style.align = text.hAlign;
    return style;
}

}  // namespace gr
