// The chat window of a private table: the line a player submits is cleaned and sent to every seat in the
// loose payload the game clients speak; received lines go into the transcript, the player's own on the
// right in white, the others' on the left under their seat's name; the unread mark on the chat button shows
// a line of another player that arrived while the window was closed.
//
// Trust: the name beside a line is the sender argument, which the session fills with the name of the seat
// the room server says sent the call, never a name read from inside the payload; a line is the player's
// own when that seat is this one, whatever the names.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/context.h"
#include "table/hud/hud_ports.h"

namespace gr {

class Node;
namespace LumoUiFramework {
class UIInputField;
}

// A received payload: the claimed name and the line.
struct ChatPayload {
    std::string name;
    std::string message;
};

// Trims surrounding blanks and removes every character outside 7-bit ASCII (and the blanks that leaves at
// the ends); empty means nothing is sent.
std::string cleanChatLine(std::string_view text);
// The longest payload a seat reads; longer ones are dropped.
inline constexpr std::size_t kMaxChatPayloadBytes = 8192;

// "{ name : Robin,message :\"hello\"}": neither part is escaped. A name or line too long for the payload
// to fit kMaxChatPayloadBytes is shortened at a character boundary (the name to no less than half of the
// room when the line needs the rest), so every seat still reads the line.
std::string chatPayload(std::string_view name, std::string_view line);
// Reads a payload leniently; nothing when it has no "message".
std::optional<ChatPayload> readChatPayload(std::string_view payload);

class UIChatPopup final : public HudChat {
public:
    struct View {
        Node* chatWindowMessageLabel = nullptr;  // the transcript
        LumoUiFramework::UIInputField* inputField = nullptr;
        Node* messageNotificationIcon = nullptr;  // the unread mark
        std::function<bool()> showingChatWindow;  // whether the window is open now
    };
    // send hands a payload to the session (all seats, the sender included).
    using Send = std::function<void(const std::string& payload)>;

    UIChatPopup(ClientContext& context, View view, Send send);
    // The window's nodes, once its layout exists.
    void setView(View view);

    void SubmitMessage(const std::string& text);
    // The input's own submit: its text, then emptied.
    void SubmitInput();
    void OnMessageRecieved(const std::string& sender, const std::string& message, bool own) override;
    void hideNotification();
    bool showingChatWindow() const { return view_.showingChatWindow && view_.showingChatWindow(); }
    // The mark as shown; the HUD also hides it when the window opens.
    bool notificationShown() const;
    const std::string& transcript() const { return transcript_; }

private:
    ClientContext& ctx_;
    View view_;
    Send send_;
    std::string transcript_;
    bool notification_ = false;
};

}  // namespace gr
