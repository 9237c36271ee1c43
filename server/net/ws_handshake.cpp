/*
 * Decides whether a request is a WebSocket upgrade, why one must be refused, and what accept key
 * answers it. Header checks go through hasToken, which compares list items without regard to case
 * or surrounding blanks. Header names are looked up exactly, so the map must hold them in lower
 * case.
 */
#include "server/net/ws_handshake.h"

#include <openssl/sha.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>

#include "platform/crypto.h"

namespace gr::server::net {
namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    // The lambda takes unsigned char because std::tolower is undefined for negative values other
    // than EOF.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Whether a comma-separated header value holds token (case-insensitive), as "Connection: keep-alive, Upgrade".
bool hasToken(const std::map<std::string, std::string>& headers, const std::string& name, std::string_view token) {
    auto it = headers.find(name);
    if (it == headers.end()) return false;
    std::string_view rest = it->second;
    const std::string want = lower(token);
    while (!rest.empty()) {
        std::size_t comma = rest.find(',');
        // Without a comma, substr takes all that remains. For "keep-alive, Upgrade" the second
        // round sees " Upgrade", which trims and lowers to "upgrade".
        if (lower(trim(rest.substr(0, comma))) == want) return true;
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return false;
}

}  // namespace

bool wantsWebSocket(const std::map<std::string, std::string>& headers) {
    return hasToken(headers, "upgrade", "websocket");
}

// Checks run in order and the first that fails gives the text.
std::optional<std::string> upgradeRefusal(std::string_view method,
                                          const std::map<std::string, std::string>& headers) {
    if (method != "GET") return "a WebSocket upgrade must be a GET";
    if (!hasToken(headers, "connection", "upgrade")) return "Connection header without upgrade";
    if (!hasToken(headers, "upgrade", "websocket")) return "Upgrade header without websocket";
    auto version = headers.find("sec-websocket-version");
    if (version == headers.end() || trim(version->second) != "13") return "unsupported WebSocket version";
    auto key = headers.find("sec-websocket-key");
    if (key == headers.end()) return "missing Sec-WebSocket-Key";
    CryptoResult<Bytes> nonce = base64Decode(trim(key->second));
    // Only the decoded length matters here; the nonce bytes themselves are not used.
    if (!nonce || nonce.value().size() != 16) return "Sec-WebSocket-Key is not 16 bytes in Base64";
    return std::nullopt;
}

// Hashes the key's Base64 text, not its decoded bytes, trimmed as in upgradeRefusal; a stray blank
// would change the digest and the client would reject the answer.
std::string websocketAccept(std::string_view clientKey) {
    // Fixed by RFC 6455; clients compute the same hash with it.
    static constexpr std::string_view kGuid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    std::string text(trim(clientKey));
    text.append(kGuid);
    std::array<std::uint8_t, SHA_DIGEST_LENGTH> digest{};
    SHA1(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest.data());
    return base64Encode(digest);
}

}  // namespace gr::server::net
