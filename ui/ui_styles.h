// Style records of the styled interface elements: each record holds one entry per skin, and an element
// draws with the entry of the skin in use. Also the base every styled element derives from and the layout
// hint buttons write their minimum size into.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/audio_clips.h"
#include "platform/geometry.h"
#include "platform/scene/component.h"

namespace gr {

class Game;
class GameSkins;

namespace LumoUiFramework {

struct UIEnvironment;
struct FlashClip;

struct ButtonStyle {
    std::string sprite;  // picture name
    Color normalColor = Color::white();
    Color disabledColor = Color::white();
    Color pressedColor = Color::white();
    int buttonHeight = 80;
    float verticalPivot = 0.5f;
    AudioClips buttonTapAudioClip = AudioClips::ButtonTap;
};

struct ImageStyle {
    std::string sprite;
    Color normalColor = Color::white();
};

// Bold and italic come with the font's own name (a "-Bold" face); underline is drawn by the text itself.
enum class FontStyles : int { Normal = 0, Bold = 1, Italic = 2, Underline = 4 };

struct TextStyle {
    Color normalColor = Color::white();
    std::string uiFontAsset;  // font name the renderer resolves
    float fontSize = 24;
    FontStyles fontStyle = FontStyles::Normal;
};

struct FlashStyle {
    const FlashClip* clip = nullptr;  // must outlive the elements drawn with it
};

// One style asset: a name and the entries of every skin, in skin order.
template <typename Entry>
struct UIStyleRecord {
    std::string name;
    std::vector<Entry> styles;

    // The entry of the skin at skinIndex; null when the record has no entry for it (a record needs one
    // entry per skin, and a missing one leaves the element as it is rather than reading past the list).
    const Entry* currentStyle(int skinIndex) const {
        if (skinIndex < 0 || static_cast<std::size_t>(skinIndex) >= styles.size()) return nullptr;
        return &styles[static_cast<std::size_t>(skinIndex)];
    }
    const std::vector<Entry>& allStyles() const { return styles; }
};

struct UIButtonStyle : UIStyleRecord<ButtonStyle> {};
struct UIImageStyle : UIStyleRecord<ImageStyle> {};
struct UITextStyle : UIStyleRecord<TextStyle> {};
struct UIFlashStyle : UIStyleRecord<FlashStyle> {};
// Sprites drawn outside the canvas; starts with one entry and reports a missing one by name.
struct UISpriteRendererStyle : UIStyleRecord<ImageStyle> {
    UISpriteRendererStyle() { styles.resize(1); }
    // As currentStyle, but a missing entry logs "<name> asset does not have all the skin styles. Add more
    // styles to the array" through game.
    const ImageStyle* currentStyle(int skinIndex, const Game& game) const;
};

// The skin index an element picks its entry with: 0 while the skin cleaner flag is set, else the skin in use.
int styleSkinIndex(const GameSkins& skins);

// Minimum size hints a container lays its children out by; buttons keep theirs equal to the style's height.
class LayoutElement : public Component {
public:
    float minWidth = -1;  // -1: no hint
    float minHeight = -1;
};

// Base of every styled element. UpdateUI runs once when the element is created; the elements reapply their
// style from it only while Game.modifyUIWhilePlaying is set (styles edited at run time).
class UIFramework : public Component {
public:
    explicit UIFramework(UIEnvironment* environment = nullptr) : env_(environment) {}
    virtual void UpdateUI() {}

protected:
    void onAttach() override { UpdateUI(); }
    bool modifyWhilePlaying() const;
    int skinIndex() const;
    void log(std::string_view message) const;

    UIEnvironment* env_;
};

}  // namespace LumoUiFramework
}  // namespace gr
