// The lobby's small input pieces: an on/off toggle that belongs to a group (one on at a time) and carries
// its value in the node's tag, and the room-code field. Both are components on plain named nodes: a
// toggle shows its state through a child named "Checkmark", the field writes its text into a child named
// "Text" (its hint lives in "Placeholder").
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/event.h"
#include "platform/scene/component.h"

namespace gr {

class ToggleGroup;

class LobbyToggle : public Component {
public:
    explicit LobbyToggle(ToggleGroup* group = nullptr);
    ~LobbyToggle() override;

    bool isOn() const { return isOn_; }
    // Switches the toggle; switching one on switches the others of its group off. onValueChanged is raised
    // for every toggle whose state changed (the one turned off first).
    void setIsOn(bool on);
    // A tap: on when off; a toggle that is on stays on (a group always keeps its choice).
    void tap();
    ToggleGroup* group() const { return group_; }
    // The integer written in the node's tag, when it is one.
    std::optional<int> tagValue() const;

    Event<bool> onValueChanged;

protected:
    void onAttach() override;

private:
    friend class ToggleGroup;
    void apply(bool on);
    ToggleGroup* group_;
    bool isOn_ = false;
};

class ToggleGroup {
public:
    ToggleGroup() = default;
    // Its toggles may outlive it (a component goes before its node's children): they are let go.
    ~ToggleGroup();
    ToggleGroup(const ToggleGroup&) = delete;
    ToggleGroup& operator=(const ToggleGroup&) = delete;

    void SetAllTogglesOff();
    const std::vector<LobbyToggle*>& toggles() const { return toggles_; }
    LobbyToggle* activeToggle() const;

private:
    friend class LobbyToggle;
    std::vector<LobbyToggle*> toggles_;
};

class RoomCodeField : public Component {
public:
    static constexpr int kCharacterLimit = 4;

    // The text as typed; nothing is trimmed or changed in case.
    const std::string& text() const { return text_; }
    // Takes text (cut at the character limit) whether or not the field is editable: code may fill it.
    void setText(const std::string& value);
    // Typing: refused while the field is not editable or full.
    bool type(char c);
    void backspace();
    bool interactable = false;

protected:
    void onAttach() override;

private:
    void show();
    std::string text_;
};

}  // namespace gr
