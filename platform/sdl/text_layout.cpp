/*
 * Builds a text block in stages: normalizeMarkup rewrites tag spellings, parseMarkup yields styled
 * runs, and Breaker splits these into atoms of blanks or non-blanks and groups them into lines.
 * Atoms carry an index into the breaker's style list rather than a style of their own, so equal
 * styles are only found again when finish joins atoms into runs. Lines are stacked as they are
 * finished, but alignment waits for a last pass because the block's width is known only once the
 * widest line has been measured.
 */
#include "platform/sdl/text_layout.h"

#include <algorithm>
#include <cmath>

namespace gr {

namespace {

constexpr std::string_view kNoparseOpen = "<noparse>";
constexpr std::string_view kNoparseClose = "</noparse>";
constexpr std::string_view kEllipsis = "...";

char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Needs at <= text.size(), since the unsigned subtraction would wrap round otherwise. Callers pass
// at most one past a '<' they have found, which keeps this true.
bool startsWithIgnoreCase(std::string_view text, std::size_t at, std::string_view prefix) {
    if (text.size() - at < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (lower(text[at + i]) != lower(prefix[i])) return false;
    return true;
}

bool isHex(char c) {
    c = lower(c);
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

// At markup[at] == '<': the length of a "<#hex>" tag there, or 0.
std::size_t shortColorTag(std::string_view markup, std::size_t at) {
    if (at + 1 >= markup.size() || markup[at + 1] != '#') return 0;
    // For "<#ff0000>" at 0, end stops at 8, digits is 6 and the returned length is 9, both
    // brackets included.
    std::size_t end = at + 2;
    while (end < markup.size() && isHex(markup[end])) ++end;
    const std::size_t digits = end - at - 2;
    if (end >= markup.size() || markup[end] != '>') return 0;
    // Another digit count is not taken for a colour, so the text stays as written.
    if (digits != 3 && digits != 4 && digits != 6 && digits != 8) return 0;
    return end - at + 1;
}

// At markup[at] == '<': for "<size=...  >", "<color=... >" or "<align=... >" with blanks before the '>',
// the tag's end (the index of '>') and where the blanks start; else nothing.
bool blankTailTag(std::string_view markup, std::size_t at, std::size_t& blanksAt, std::size_t& close) {
    static constexpr std::string_view kNames[] = {"size=", "color=", "align="};
    bool named = false;
    for (std::string_view name : kNames) named = named || startsWithIgnoreCase(markup, at + 1, name);
    if (!named) return false;
    // Stops at either bracket: a '<' met before the '>' means this tag is never closed, and it is
    // left alone.
    close = markup.find_first_of("<>", at + 1);
    if (close == std::string_view::npos || markup[close] != '>') return false;
    // In <align="right" > the '>' is at 15 and the blank at 14, so blanksAt becomes 14. Without
    // blanks both stay equal and the function returns false, leaving the tag to be copied as it
    // is.
    blanksAt = close;
    while (blanksAt > at + 1 && (markup[blanksAt - 1] == ' ' || markup[blanksAt - 1] == '\t')) --blanksAt;
    return blanksAt < close;
}

// Steps over one byte and then over UTF-8 continuation bytes (10xxxxxx), so a cut never splits a
// character. The result is at least at + 1, even at the end of the text, which is why callers
// compare it with the size.
std::size_t nextCodepoint(std::string_view text, std::size_t at) {
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
    return at;
}

// A longest stretch of blanks or of non-blanks within one piece of text. A word whose style
// changes midway is several non-blank atoms in a row, so code that looks for a word must gather
// neighbours. The width belongs to the text and must be measured again after a cut.
struct Atom {
    std::string text;
    std::size_t style = 0;  // index into the styles of the runs
    bool space = false;
    int width = 0;
};

using Paragraph = std::vector<Atom>;

class Breaker {
public:
    Breaker(std::vector<MarkupStyle> styles, TextMeasurer& measurer)
        : styles_(std::move(styles)), measurer_(measurer) {}

    int measure(std::string_view text, std::size_t style) { return measurer_.width(text, styles_[style]); }

    void addPiece(Paragraph& paragraph, std::string_view text, std::size_t style) {
        std::size_t i = 0;
        while (i < text.size()) {
            const bool space = text[i] == ' ' || text[i] == '\t';
            // Extends while the kind stays the same: "ab  cd" gives the atoms "ab", two blanks,
            // and "cd".
            std::size_t j = i;
            while (j < text.size() && (text[j] == ' ' || text[j] == '\t') == space) ++j;
            Atom atom{std::string(text.substr(i, j - i)), style, space, 0};
            atom.width = measure(atom.text, style);
            paragraph.push_back(std::move(atom));
            i = j;
        }
    }

    // Greedy filling: a word goes to the next line when it does not fit after what the line holds; a word
    // wider than the whole width is cut between characters.
    std::vector<Paragraph> wrap(const Paragraph& paragraph, int limit) {
        // Starting with one line makes an empty paragraph come out as one empty line, which keeps
        // blank lines in the text.
        std::vector<Paragraph> lines(1);
        int lineWidth = 0;
        std::size_t i = 0;
        while (i < paragraph.size()) {
            std::size_t wordStart = i;
            int spacesWidth = 0;
            while (wordStart < paragraph.size() && paragraph[wordStart].space)
                spacesWidth += paragraph[wordStart++].width;
            // Sums all atoms up to the next blank, so a colour or size change inside a word gives
            // no chance to break there.
            std::size_t wordEnd = wordStart;
            int wordWidth = 0;
            while (wordEnd < paragraph.size() && !paragraph[wordEnd].space)
                wordWidth += paragraph[wordEnd++].width;
            const bool lineEmpty = lines.back().empty();
            // With a limit of 100, a line at 60, blanks of 5 and a word of 40 make 105, so the
            // word opens a new line and the blanks are dropped. On an empty line the blanks are
            // kept, which preserves an indent at the start of a paragraph.
            if (!lineEmpty && lineWidth + spacesWidth + wordWidth > limit) {
                lines.emplace_back();
                lineWidth = 0;
            } else {
                for (std::size_t k = i; k < wordStart; ++k) lines.back().push_back(paragraph[k]);
                lineWidth += spacesWidth;
            }
            for (std::size_t k = wordStart; k < wordEnd; ++k) {
                Atom atom = paragraph[k];
                // With a limit of 50 and characters 10 wide, "abcdefgh" on an empty line is cut
                // after "abcde"; "fgh" goes to a new line, where its 30 fits and the loop ends.
                while (lineWidth + atom.width > limit && !atom.text.empty()) {
                    // Cut what fits (at least one character on an empty line, so every step makes progress).
                    std::size_t cut = 0;
                    for (std::size_t next = nextCodepoint(atom.text, 0); next <= atom.text.size();
                         next = nextCodepoint(atom.text, next)) {
                        // Measures the whole prefix each time instead of adding up characters,
                        // because character widths need not add up to the width of the string.
                        if (lineWidth + measure(std::string_view(atom.text).substr(0, next), atom.style) >
                            limit)
                            break;
                        cut = next;
                        if (next == atom.text.size()) break;
                    }
                    // When nothing fits on a line that already holds something, no cut is made and
                    // the atom is tried again on a new line. Only there is a character forced in,
                    // even if it is wider than the limit.
                    if (cut == 0 && lines.back().empty()) cut = nextCodepoint(atom.text, 0);
                    if (cut > 0) {
                        Atom head{atom.text.substr(0, cut), atom.style, false, 0};
                        head.width = measure(head.text, head.style);
                        lineWidth += head.width;
                        lines.back().push_back(std::move(head));
                        atom.text.erase(0, cut);
                        atom.width = measure(atom.text, atom.style);
                        // Happens when the last character is itself wider than the limit; leaving
                        // before the new line is opened avoids an empty line after it.
                        if (atom.text.empty()) break;
                    }
                    lines.emplace_back();
                    lineWidth = 0;
                }
                if (!atom.text.empty()) {
                    lineWidth += atom.width;
                    lines.back().push_back(std::move(atom));
                }
            }
            i = wordEnd;
        }
        return lines;
    }

    // Keeps whole atoms while they and the dots fit, then cuts the first that does not. With a
    // limit of 100, dots of 12 and atoms of 50, 5 and 60, the first two stay (67 with dots) and
    // the third may keep at most 33. The dots are added even when the limit is narrower than they
    // are.
    Paragraph ellipsize(const Paragraph& paragraph, int limit) {
        int total = 0;
        for (const Atom& atom : paragraph) total += atom.width;
        if (total <= limit) return paragraph;
        Paragraph kept;
        int width = 0;
        std::size_t dotsStyle = paragraph.empty() ? 0 : paragraph.front().style;
        for (const Atom& atom : paragraph) {
            // Measured for each atom, since the dots take the style of the atom where the text is
            // cut.
            const int dots = measure(kEllipsis, atom.style);
            if (width + atom.width + dots <= limit) {
                kept.push_back(atom);
                width += atom.width;
                dotsStyle = atom.style;
                continue;
            }
            std::size_t cut = 0;
            // Stops short of the full text, which is already known not to fit together with the
            // dots.
            for (std::size_t next = nextCodepoint(atom.text, 0); next < atom.text.size();
                 next = nextCodepoint(atom.text, next)) {
                if (width + measure(std::string_view(atom.text).substr(0, next), atom.style) + dots > limit)
                    break;
                cut = next;
            }
            if (cut > 0) {
                // The head inherits the blank flag, so a shortened stretch of blanks is still
                // trimmed before the dots.
                Atom head{atom.text.substr(0, cut), atom.style, atom.space, 0};
                head.width = measure(head.text, head.style);
                kept.push_back(std::move(head));
            }
            dotsStyle = atom.style;
            break;
        }
        while (!kept.empty() && kept.back().space) kept.pop_back();
        Atom dots{std::string(kEllipsis), dotsStyle, false, 0};
        dots.width = measure(dots.text, dots.style);
        kept.push_back(std::move(dots));
        return kept;
    }

    // Trailing blanks go first, as they would otherwise count in the width and shift centred or
    // right-aligned lines. The first remaining atom decides the alignment of the whole line; an
    // empty line takes it from base.
    LaidOutLine finish(Paragraph atoms, const MarkupStyle& base) {
        while (!atoms.empty() && atoms.back().space) atoms.pop_back();
        LaidOutLine line;
        line.align = atoms.empty() ? base.align : styles_[atoms.front().style].align;
        for (Atom& atom : atoms) {
            if (!line.runs.empty() && line.runs.back().style == styles_[atom.style])
                line.runs.back().text += atom.text;
            else
                line.runs.push_back({std::move(atom.text), styles_[atom.style], 0, 0});
        }
        FontMetrics lineMetrics;
        int x = 0;
        for (LaidOutRun& run : line.runs) {
            run.x = x;
            // Measured afresh on the joined text, whose width can differ from the sum of its
            // atoms.
            run.width = measurer_.width(run.text, run.style);
            x += run.width;
            const FontMetrics m = measurer_.metrics(run.style);
            // Each measure takes its own maximum, so one run may set the ascent and another the
            // descent, and all share one baseline.
            lineMetrics.ascent = std::max(lineMetrics.ascent, m.ascent);
            lineMetrics.descent = std::max(lineMetrics.descent, m.descent);
            lineMetrics.lineSkip = std::max(lineMetrics.lineSkip, m.lineSkip);
        }
        // Gives a blank line the height of the base style instead of 0.
        if (line.runs.empty()) lineMetrics = measurer_.metrics(base);
        line.width = x;
        line.height = std::max(lineMetrics.lineSkip, lineMetrics.ascent + lineMetrics.descent);
        line.baseline = lineMetrics.ascent;  // made absolute by the caller
        return line;
    }

private:
    std::vector<MarkupStyle> styles_;
    TextMeasurer& measurer_;
};

}  // namespace

std::string normalizeMarkup(std::string_view markup) {
    std::string out;
    out.reserve(markup.size() + 16);
    std::size_t i = 0;
    while (i < markup.size()) {
        if (markup[i] != '<') {
            out += markup[i++];
            continue;
        }
        // Tested before the other forms, so tags inside the section are never rewritten.
        if (startsWithIgnoreCase(markup, i, kNoparseOpen)) {
            // A section without a closing tag runs to the end of the text.
            std::size_t end = markup.size();
            for (std::size_t at = markup.find('<', i + 1); at != std::string_view::npos;
                 at = markup.find('<', at + 1)) {
                if (startsWithIgnoreCase(markup, at, kNoparseClose)) {
                    end = at + kNoparseClose.size();
                    break;
                }
            }
            out.append(markup.substr(i, end - i));
            i = end;
            continue;
        }
        if (const std::size_t length = shortColorTag(markup, i)) {
            out += "<color=";
            // Copies from the '#' through the '>', so "<#ff0000>" becomes "<color=#ff0000>".
            out.append(markup.substr(i + 1, length - 1));
            i += length;
            continue;
        }
        std::size_t blanksAt = 0, close = 0;
        if (blankTailTag(markup, i, blanksAt, close)) {
            out.append(markup.substr(i, blanksAt - i));
            out += '>';
            i = close + 1;
            continue;
        }
        out += markup[i++];
    }
    return out;
}

TextLayout layoutText(const LayoutRequest& request, TextMeasurer& measurer) {
    const std::string markup = normalizeMarkup(request.markup);
    // Zero, negative and NaN all fail the comparison and fall back to 1.
    const float scale = request.pixelsPerUnit > 0 ? request.pixelsPerUnit : 1.0f;
    // Serves only lines without runs. The parser gets the unscaled base, because its runs are
    // scaled afterwards: 20 at a scale of 1.5 must become 30, not 45.
    MarkupStyle pixelBase = request.base;
    pixelBase.size = request.base.size * scale;

    std::vector<MarkupStyle> styles;
    std::vector<Paragraph> paragraphs(1);
    std::vector<std::pair<std::string, std::size_t>> pieces;  // (text, style), '\n' split out
    for (TextRun& run : parseMarkup(markup, request.base)) {
        run.style.size *= scale;
        // The negated test also drops a NaN size. The run's newlines go with it.
        if (!(run.style.size >= 0.5f)) continue;  // a size-0 run shows nothing
        styles.push_back(run.style);
        pieces.emplace_back(std::move(run.text), styles.size() - 1);
    }
    // The breaker copies the styles, so it can be made only after the last run has been added.
    Breaker breaker(styles, measurer);
    const bool oneLine = request.overflow == TextOverflow::Ellipsis;
    for (auto& [text, style] : pieces) {
        std::size_t from = 0;
        for (;;) {
            const std::size_t newline = text.find('\n', from);
            // Without a newline the count is far too large, and substr clamps it to the end of the
            // text.
            const std::string_view piece = std::string_view(text).substr(from, newline - from);
            // The last paragraph stays open from one piece to the next, which lets runs of
            // different styles share a line.
            breaker.addPiece(paragraphs.back(), piece, style);
            if (newline == std::string::npos) break;
            if (oneLine)
                breaker.addPiece(paragraphs.back(), " ", style);
            else
                paragraphs.emplace_back();
            from = newline + 1;
        }
    }

    const int limit = request.breakWidth;
    std::vector<Paragraph> lines;
    for (Paragraph& paragraph : paragraphs) {
        if (request.overflow == TextOverflow::Wrap && limit > 0) {
            for (Paragraph& line : breaker.wrap(paragraph, limit)) lines.push_back(std::move(line));
        } else if (oneLine && limit > 0) {
            lines.push_back(breaker.ellipsize(paragraph, limit));
        } else {
            lines.push_back(std::move(paragraph));
        }
    }

    TextLayout layout;
    int top = 0;
    for (Paragraph& atoms : lines) {
        LaidOutLine line = breaker.finish(std::move(atoms), pixelBase);
        line.top = top;
        // Turns the line's own ascent into a distance from the block's top: an ascent of 15 in a
        // line starting at 20 gives 35.
        line.baseline += top;
        top += line.height;
        layout.width = std::max(layout.width, line.width);
        layout.lines.push_back(std::move(line));
    }
    layout.height = top;
    layout.width = std::max(layout.width, request.boxWidth);
    for (LaidOutLine& line : layout.lines) {
        // Never negative, as the layout is at least as wide as its widest line. A line of 150 in a
        // block of 200 moves by 25 when centred and by 50 when set right.
        const int spare = layout.width - line.width;
        const int offset = line.align == HAlign::Center ? spare / 2 : line.align == HAlign::Right ? spare : 0;
        for (LaidOutRun& run : line.runs) run.x += offset;
    }
    return layout;
}

}  // namespace gr
