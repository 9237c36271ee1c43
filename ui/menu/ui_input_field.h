// A one-line text field on a label node. The field keeps the typed value itself and draws it on the node
// with its markup escaped, so what a player types is shown as typed and never restyles the field. The
// window routes the platform's text and backspace keys to the field that has focus (a tap on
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
    // The value as typed (not the drawn markup).
    const std::string& text() const { return value_; }

    Event<const std::string&> onValueChanged;

protected:
    // Takes the node's text, if any, as the starting value and draws it escaped.
    void onAttach() override;

private:
    void store(std::string value);
    void draw();

    std::string value_;
};

}  // namespace gr::LumoUiFramework
