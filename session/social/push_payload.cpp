/*
 * Turns an invitation into loose object text and back, and wraps that text or a refusal into a
 * push request for one device. Writer and reader depend on each other: nothing is escaped on one
 * side, so escapes are switched off on the other, and both hold to the same size limit.
 */
#include "session/social/push_payload.h"

#include "platform/lenient_json.h"

namespace gr {

namespace {

// Starts with a comma because gameMode is already written before the first call; roomName 1234
// becomes ,roomName :"1234".
void field(std::string& out, const char* name, const std::string& value) {
    out += ",";
    out += name;
    out += " :\"";
    out += value;
    out += "\"";
}

}  // namespace

std::string invitationPayload(const PushInvitation& invitation) {
    auto write = [&](const std::string& name) {
        std::string out = "{ gameMode :2";
        field(out, "roomName", invitation.roomName);
        field(out, "senderName", name);
        field(out, "senderID", invitation.senderID);
        field(out, "gameType", invitation.gameType == GameType::NoKnock ? "NoKnock" : "Knock");
        field(out, "senderPushID", invitation.senderPushID);
        out += "}";
        return out;
    };
    std::string out = write(invitation.senderName);
    if (out.size() <= kMaxInvitationPayloadBytes) return out;
    // With a payload of 4106 bytes, over is 10 and a 50-byte name keeps 40. A name no longer than
    // the excess is dropped whole. The loop then steps back while the first byte cut off is a
    // UTF-8 continuation byte, so no character is split.
    const std::size_t over = out.size() - kMaxInvitationPayloadBytes;
    std::size_t keep = invitation.senderName.size() > over ? invitation.senderName.size() - over : 0;
    while (keep > 0 && (static_cast<unsigned char>(invitation.senderName[keep]) & 0xC0) == 0x80) --keep;
    return write(invitation.senderName.substr(0, keep));
}

std::optional<PushInvitation> parseInvitationPayload(const std::string& text) {
    LenientOptions options;
    options.unquotedAsText = true;
    options.backslashEscapes = false;  // the sender escapes nothing
    // Must stay equal to kMaxInvitationPayloadBytes, or payloads the writer lets through could be
    // refused here.
    options.limits.maxBytes = 4096;
    JsonResult read = readLenientJson(text, options);
    if (!read || !read.value->is_object()) return std::nullopt;
    const auto& doc = *read.value;
    PushInvitation out;
    out.roomName = getString(doc, "roomName");
    out.senderName = getString(doc, "senderName");
    out.senderID = getString(doc, "senderID");
    out.senderPushID = getString(doc, "senderPushID");
    // Any text other than "NoKnock" is read as Knock.
    out.gameType = getString(doc, "gameType") == "NoKnock" ? GameType::NoKnock : GameType::Knock;
    return out;
}

PushRequest invitationRequest(const std::string& visibleText, const std::string& payload, const std::string& to) {
    PushRequest r;
    r.contents["en"] = visibleText;
    r.data["data"] = payload;
    r.includePlayerIds = {to};
    return r;
}

PushRequest refusalRequest(const std::string& text, const std::string& to) {
    PushRequest r;
    r.contents["en"] = text;
    // The text is sent twice: as the visible message and under "ack", the key that sets a refusal
    // apart from an invitation's "data".
    r.data["ack"] = text;
    r.includePlayerIds = {to};
    return r;
}

}  // namespace gr
