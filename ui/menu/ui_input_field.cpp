/*
 * Edits a UTF-8 value by whole characters and redraws the label from it. InsertText, Backspace and
 * SetText each build a new value and pass it to store, which redraws and then raises
 * onValueChanged, but only if the value differs.
 */
#include "ui/menu/ui_input_field.h"

#include "platform/scene/node.h"
#include "ui/menu/menu_rules.h"

namespace gr::LumoUiFramework {

namespace {
bool isContinuation(unsigned char c) {
    // Continuation bytes look like 10xxxxxx; counting the other bytes counts characters, so a
    // two-byte letter counts once.
    return (c & 0xC0) == 0x80;
}

std::size_t codePoints(std::string_view s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if (!isContinuation(c)) ++n;
    return n;
}
}  // namespace

void UIInputField::onAttach() {
    if (const TextContent* t = node().text()) value_ = t->text;
    draw();
}

void UIInputField::draw() {
    TextContent content;
    // Starting from the present content changes the text and keeps its other settings.
    if (const TextContent* old = node().text()) content = *old;
    content.text = LiteralText(value_);
    node().setContent(content);
}

void UIInputField::store(std::string value) {
    if (value_ == value) return;
    value_ = std::move(value);
    draw();
    onValueChanged.raise(value_);
}

void UIInputField::InsertText(std::string_view typed) {
    if (readOnly) return;
    std::string value = value_;
    std::size_t count = codePoints(value);
    for (std::size_t i = 0; i < typed.size();) {
        const unsigned char lead = static_cast<unsigned char>(typed[i]);
        std::size_t len = 1;
        while (i + len < typed.size() && isContinuation(static_cast<unsigned char>(typed[i + len]))) ++len;
        const bool control = lead < 0x20 || lead == 0x7F;
        if (!control && !isContinuation(lead)) {
            // With 19 characters held and a limit of 20, typing "abc" adds only "a".
            if (count >= characterLimit) break;
            value.append(typed.substr(i, len));
            ++count;
        }
        i += len;
    }
    store(std::move(value));
}

void UIInputField::Backspace() {
    if (readOnly) return;
    std::string value = value_;
    if (value.empty()) return;
    // Steps back over continuation bytes to the character's first byte.
    std::size_t end = value.size() - 1;
    while (end > 0 && isContinuation(static_cast<unsigned char>(value[end]))) --end;
    value.erase(end);
    store(std::move(value));
}

// Neither readOnly nor characterLimit applies to text set by code.
void UIInputField::SetText(std::string_view text) {
    store(std::string(text));
}

}  // namespace gr::LumoUiFramework
