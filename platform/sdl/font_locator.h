// Where the DejaVu font files are: a folder given by the GR_FONT_DIR setting, else what fontconfig's
// fc-match answers (run directly, never through a shell), else the folder the Debian package installs to.
// The game uses DejaVu Sans (regular, bold, oblique, bold oblique); mono and serif faces are there for
// texts that ask for them by name.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace gr {

enum class FontFamily { Sans, Mono, Serif };

struct FontFace {
    FontFamily family = FontFamily::Sans;
    bool bold = false;
    bool italic = false;
    friend auto operator<=>(const FontFace&, const FontFace&) = default;
};

// The face a text content's font name asks for: "Mono" or "Serif" in the name pick those families, "Bold",
// "Italic" or "Oblique" the styles; anything else (an empty name included) is DejaVu Sans regular.
FontFace faceFromName(std::string_view fontName);

// "DejaVuSans-BoldOblique.ttf", "DejaVuSerif-Italic.ttf", "DejaVuSans.ttf"...
std::string fontFileName(const FontFace& face);

class FontLocator {
public:
    static constexpr std::string_view kDebianFolder = "/usr/share/fonts/truetype/dejavu";

    // fontDir: the GR_FONT_DIR setting (empty: none). useFontconfig false skips fc-match (tests).
    explicit FontLocator(std::string fontDir = {}, bool useFontconfig = true);
    // Reads GR_FONT_DIR from the environment.
    static FontLocator fromEnvironment();

    // The file of that face, looked up once and remembered; nothing when no source has it. Without the
    // styled file the caller may fall back to the regular face and style it synthetically.
    std::optional<std::filesystem::path> find(const FontFace& face);

private:
    std::optional<std::filesystem::path> lookup(const FontFace& face) const;

    std::string fontDir_;
    bool useFontconfig_;
    std::map<FontFace, std::optional<std::filesystem::path>> found_;
};

// Asks fontconfig for the file of a pattern ("DejaVu Sans:style=Bold") by running fc-match directly.
// Nothing when fc-match is missing, fails or prints nothing.
std::optional<std::filesystem::path> fcMatchFile(const std::string& pattern);

}  // namespace gr
