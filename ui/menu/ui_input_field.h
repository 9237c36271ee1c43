// A one-line text field on a label node: the typed text is the node's text, so pages read it like any
// label. The window routes the platform's text and backspace keys to the field that has focus (a tap on
// it focuses it); a read-only field ignores them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/event.h"
#include "platform/scene/component.h"

namespace gr::LumoUiFramework {

class UIInputField : public Component {
public:
    // Characters (UTF-8 code points) the field keeps at most.
    std::size_t characterLimit = 20;
    bool readOnly = false;

    // Appends typed text up to the limit; control characters are dropped. Nothing when read-only.
    void InsertText(std::string_view typed);
    // Removes the last character (a whole UTF-8 sequence).
    void Backspace();
    void SetText(std::string_view text);
    std::string text() const;

    Event<const std::string&> onValueChanged;

private:
    void store(std::string value);
};

}  // namespace gr::LumoUiFramework
