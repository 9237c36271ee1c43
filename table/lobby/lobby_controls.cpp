/*
 * Keeps the on/off state of grouped toggles and the text of a length-limited code field, and
 * mirrors both onto named child nodes. A group and its toggles hold plain pointers to each other:
 * a toggle enters the list in its constructor and leaves it in its destructor, and a dying group
 * clears the pointer in its remaining toggles. Flag and check mark change together in apply,
 * before listeners are told.
 */
#include "table/lobby/lobby_controls.h"

#include <algorithm>
#include <charconv>

#include "platform/scene/node.h"

namespace gr {

LobbyToggle::LobbyToggle(ToggleGroup* group) : group_(group) {
    if (group_ != nullptr) group_->toggles_.push_back(this);
}

LobbyToggle::~LobbyToggle() {
    if (group_ == nullptr) return;
    auto& list = group_->toggles_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void LobbyToggle::onAttach() {
    apply(isOn_);
}

void LobbyToggle::apply(bool on) {
    isOn_ = on;
    if (Node* mark = node().find("Checkmark")) mark->setActive(on);
}

void LobbyToggle::setIsOn(bool on) {
    if (on == isOn_) return;
    // The others go off first, so their listeners run before this toggle is marked on. The walk
    // uses a copy because a listener may add to or remove from the group's list.
    if (on && group_ != nullptr)
        for (LobbyToggle* other : std::vector<LobbyToggle*>(group_->toggles_))
            if (other != this && other->isOn_) other->setIsOn(false);
    apply(on);
    onValueChanged.raise(on);
}

void LobbyToggle::tap() {
    if (!isOn_) setIsOn(true);
}

std::optional<int> LobbyToggle::tagValue() const {
    const std::string& tag = node().tag();
    int value = 0;
    const auto [end, error] = std::from_chars(tag.data(), tag.data() + tag.size(), value);
    // The whole tag must be a number: "250" gives 250, while "25x" stops at the x and gives
    // nothing.
    if (error != std::errc() || end != tag.data() + tag.size() || tag.empty()) return std::nullopt;
    return value;
}

ToggleGroup::~ToggleGroup() {
    for (LobbyToggle* toggle : toggles_) toggle->group_ = nullptr;
}

void ToggleGroup::SetAllTogglesOff() {
    for (LobbyToggle* toggle : std::vector<LobbyToggle*>(toggles_)) toggle->setIsOn(false);
}

LobbyToggle* ToggleGroup::activeToggle() const {
    for (LobbyToggle* toggle : toggles_)
        if (toggle->isOn()) return toggle;
    return nullptr;
}

void RoomCodeField::onAttach() {
    show();
}

void RoomCodeField::setText(const std::string& value) {
    text_ = value.substr(0, static_cast<size_t>(kCharacterLimit));
    show();
}

bool RoomCodeField::type(char c) {
    if (!interactable || static_cast<int>(text_.size()) >= kCharacterLimit) return false;
    text_.push_back(c);
    show();
    return true;
}

void RoomCodeField::backspace() {
    if (!interactable || text_.empty()) return;
    text_.pop_back();
    show();
}

void RoomCodeField::show() {
    if (Node* label = node().find("Text"))
        if (TextContent* t = label->text()) t->text = text_;
    if (Node* hint = node().find("Placeholder")) hint->setActive(text_.empty());
}

}  // namespace gr
