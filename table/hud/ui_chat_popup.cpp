/*
 * Turns typed chat lines into payloads and received payloads into lines of a marked-up transcript.
 * SubmitInput hands the field's text to SubmitMessage, which cleans it, wraps it with chatPayload
 * and gives it to the send callback without touching the transcript. A line enters the transcript
 * through OnMessageRecieved, the player's own included, once readChatPayload has read it. Both
 * directions do nothing outside PlayWithFriends. The transcript is kept here and not in the label,
 * so a view attached later starts with what has already arrived.
 */
#include "table/hud/ui_chat_popup.h"

#include <algorithm>

#include "platform/lenient_json.h"
#include "platform/scene/node.h"
#include "platform/scene/text_markup.h"
#include "table/hud/layout_nodes.h"
#include "ui/menu/ui_input_field.h"

namespace gr {

namespace {

// Compares with fixed characters, so the locale plays no part and the negative char of a UTF-8
// byte does no harm, as it could in std::isspace.
bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace

std::string cleanChatLine(std::string_view text) {
    std::string ascii;
    for (char c : trim(text))
        if (static_cast<unsigned char>(c) < 0x80) ascii += c;
    // For "é hi" the first trim finds no blank in front, the loop leaves " hi", and this second
    // trim gives "hi".
    return std::string(trim(ascii));
}

namespace {

// The longest start of text of at most `bytes` bytes that ends at a character boundary.
std::string_view utf8Prefix(std::string_view text, std::size_t bytes) {
    // This return also guards the loop: past it text[bytes], the first byte to be cut off, exists.
    // While that is a continuation byte the cut would split a character, so it moves back: a
    // two-byte character at 4 and 5 with a limit of 5 is cut at 4.
    if (text.size() <= bytes) return text;
    while (bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80) --bytes;
    return text.substr(0, bytes);
}

}  // namespace

std::string chatPayload(std::string_view name, std::string_view line) {
    // The literal must match the pieces joined below. It has 22 bytes, which leaves 8170 for name
    // and line.
    static constexpr std::size_t kFrame = std::string_view("{ name : ,message :\"\"}").size();
    const std::size_t room = kMaxChatPayloadBytes - kFrame;
    // A name of 5000 and a line of 6000 bytes get 4085 each. A name of 10 stays whole beside a
    // line of 9000, which is cut to 8160. The inner min keeps the unsigned subtraction from
    // wrapping when the line alone exceeds the room.
    if (name.size() + line.size() > room) {
        // The line is what the player said; the name gets what the line leaves, and at least half.
        name = utf8Prefix(name, std::max(room / 2, room - std::min(line.size(), room)));
        line = utf8Prefix(line, room - name.size());
    }
    std::string out = "{ name : ";
    out += name;
    out += ",message :\"";
    out += line;
    out += "\"}";
    return out;
}

std::optional<ChatPayload> readChatPayload(std::string_view payload) {
    LenientOptions options;
    // The frame leaves its keys and the name without quotes, which strict JSON refuses.
    options.unquotedAsText = true;
    options.backslashEscapes = false;  // the sender escapes nothing
    options.limits.maxBytes = kMaxChatPayloadBytes;
    JsonResult read = readLenientJson(payload, options);
    if (!read || !read.value->is_object()) return std::nullopt;
    const auto* message = findMember(*read.value, "message");
    if (message == nullptr || !message->is_string()) return std::nullopt;
    return ChatPayload{getString(*read.value, "name"), message->get<std::string>()};
}

UIChatPopup::UIChatPopup(ClientContext& context, View view, Send send)
    : ctx_(context), view_(std::move(view)), send_(std::move(send)) {
    hideNotification();
}

void UIChatPopup::setView(View view) {
    view_ = std::move(view);
    layout::setText(view_.chatWindowMessageLabel, transcript_);
    hideNotification();
}

void UIChatPopup::SubmitMessage(const std::string& text) {
    if (ctx_.GameConsts.PLAY_MODE != PlayMode::PlayWithFriends) return;
    const std::string line = cleanChatLine(text);
    if (!line.empty() && send_) send_(chatPayload(ctx_.PlayerProfile.playerName(), line));
    // Reached for a blank line too, so the field is emptied although nothing was sent.
    if (view_.inputField != nullptr) view_.inputField->SetText("");
}

void UIChatPopup::SubmitInput() {
    if (view_.inputField != nullptr) SubmitMessage(view_.inputField->text());
}

bool UIChatPopup::notificationShown() const {
    // An attached icon answers for itself, whoever switched it; the flag counts while there is
    // none.
    return view_.messageNotificationIcon != nullptr ? view_.messageNotificationIcon->isActive() : notification_;
}

void UIChatPopup::hideNotification() {
    notification_ = false;
    if (view_.messageNotificationIcon != nullptr) view_.messageNotificationIcon->setActive(false);
}

void UIChatPopup::OnMessageRecieved(const std::string& sender, const std::string& message, bool own) {
    if (ctx_.GameConsts.PLAY_MODE != PlayMode::PlayWithFriends || message.empty()) return;
    if (ctx_.GameManager.photonManager == nullptr) return;
    std::optional<ChatPayload> payload = readChatPayload(message);
    if (!payload) return;
    // Players' words are shown as typed: they never restyle the transcript.
    // Own lines are told by the seat that sent them: an opponent may carry the same name.
    if (own) {
        hideNotification();
        transcript_ += "\n<align=right><color=white>" + escapeMarkup(payload->message) + "</color></align>";
    } else {
        transcript_ += "\n<align=left><color=red>" + escapeMarkup(sender) + ": </color><color=green>" +
                       escapeMarkup(payload->message) + "</color></align>";
        notification_ = !showingChatWindow();
        if (view_.messageNotificationIcon != nullptr) view_.messageNotificationIcon->setActive(notification_);
    }
    layout::setText(view_.chatWindowMessageLabel, transcript_);
}

}  // namespace gr
