/*
 * Converts bus messages to one flat JSON object and back. The encoder writes the version, origin
 * and kind next to the members of that kind; the decoder checks size, syntax, version and origin
 * before it reads a body. Its reads go through Reader, which remembers the first failure and hands
 * back empty values, so a whole body can be read before the error is looked at once. Kind and
 * member names are spelled out in both directions and have to change together.
 */
#include "server/cluster/bus_message.h"

#include <nlohmann/json.hpp>

namespace gr::server::cluster {

namespace {

using Json = nlohmann::json;

// The decoder refuses every other number, so nodes with different values here cannot read each
// other's messages.
constexpr int kVersion = 1;

Json mapJson(const protocol::TextMap& map) {
    Json out = Json::object();
    for (const auto& [key, value] : map) out[key] = value;
    return out;
}

// Typed reads that fail with the member's name rather than throw.
struct Reader {
    // Only a reference: the parsed document must outlive the reader.
    const Json& doc;
    std::string error;

    // The type must match exactly, with no conversion. Only the first failure is recorded, so the
    // reason given names the first bad member.
    const Json* member(const char* name, Json::value_t type) {
        auto it = doc.find(name);
        if (it == doc.end() || it->type() != type) {
            if (error.empty()) error = std::string("member ") + name + " missing or of the wrong type";
            return nullptr;
        }
        return &*it;
    }
    std::string text(const char* name) {
        const Json* m = member(name, Json::value_t::string);
        return m ? m->get<std::string>() : std::string();
    }
    bool flag(const char* name) {
        const Json* m = member(name, Json::value_t::boolean);
        return m && m->get<bool>();
    }
    int integer(const char* name) {
        // Does not go through member(), because the JSON library stores parsed integers under two
        // types, signed and unsigned, and both are fine here.
        auto it = doc.find(name);
        if (it == doc.end() || !it->is_number_integer()) {
            if (error.empty()) error = std::string("member ") + name + " missing or not an integer";
            return 0;
        }
        const auto value = it->get<std::int64_t>();
        // 3000000000 fits 64 bits but not an int; it is reported as out of range instead of being
        // narrowed to another number.
        if (value < INT32_MIN || value > INT32_MAX) {
            if (error.empty()) error = std::string("member ") + name + " out of range";
            return 0;
        }
        return static_cast<int>(value);
    }
    protocol::TextMap map(const char* name) {
        protocol::TextMap out;
        const Json* m = member(name, Json::value_t::object);
        if (!m) return out;
        for (const auto& [key, value] : m->items()) {
            // One value that is not text discards the whole map, including the entries already
            // read.
            if (!value.is_string()) {
                if (error.empty()) error = std::string("member ") + name + " holds a value that is not text";
                return {};
            }
            out.emplace(key, value.get<std::string>());
        }
        return out;
    }
    std::vector<std::string> list(const char* name) {
        std::vector<std::string> out;
        const Json* m = member(name, Json::value_t::array);
        if (!m) return out;
        for (const auto& value : *m) {
            if (!value.is_string()) {
                if (error.empty()) error = std::string("member ") + name + " holds a value that is not text";
                return {};
            }
            out.push_back(value.get<std::string>());
        }
        return out;
    }
};

}  // namespace

bool isNodeName(std::string_view name) {
    if (name.empty() || name.size() > kMaxNodeNameBytes) return false;
    // Compares byte by byte against ASCII ranges, so the bytes of a non-ASCII letter are refused
    // whatever the locale.
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '_' || c == '.';
        if (!ok) return false;
    }
    return true;
}

// Does not check the size: a text longer than kMaxBusMessageBytes is still produced, and
// decodeBusMessage() refuses it.
std::string encodeBusMessage(const BusMessage& message) {
    Json doc{{"v", kVersion}, {"origin", message.origin}};
    std::visit(
        [&](const auto& body) {
            using B = std::decay_t<decltype(body)>;
            if constexpr (std::is_same_v<B, NodeHello>) {
                doc["kind"] = "hello";
            } else if constexpr (std::is_same_v<B, NodeBeat>) {
                doc["kind"] = "beat";
            } else if constexpr (std::is_same_v<B, ChatPresence>) {
                doc["kind"] = "presence";
                doc["user"] = body.userId;
                doc["online"] = body.online;
                doc["status"] = body.status;
                doc["hasMessage"] = body.hasMessage;
                doc["message"] = body.message;
            } else if constexpr (std::is_same_v<B, ChatPrivate>) {
                doc["kind"] = "private";
                doc["from"] = body.from;
                doc["to"] = body.to;
                doc["message"] = body.message;
                doc["channel"] = body.channel;
            } else {
                // Takes what is left of BusBody, which is PushRelay. A new alternative needs its
                // own branch above, or it lands here and fails to compile unless it has these
                // members.
                doc["kind"] = "push";
                doc["pushIds"] = body.pushIds;
                doc["contents"] = mapJson(body.contents);
                doc["data"] = mapJson(body.data);
            }
        },
        message.body);
    // Invalid UTF-8 in a user's text is written as the replacement character; with the default
    // handler dump() would throw.
    return doc.dump(-1, ' ', false, Json::error_handler_t::replace);
}

BusDecoded decodeBusMessage(std::string_view bytes) {
    if (bytes.size() > kMaxBusMessageBytes) return {std::nullopt, "larger than the bus limit"};
    // The last argument turns exceptions off, so bad input comes back as a discarded value.
    Json doc = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (doc.is_discarded()) return {std::nullopt, "not JSON"};
    if (!doc.is_object()) return {std::nullopt, "not an object"};
    Reader r{doc, {}};
    // The version comes before the other members, whose meaning depends on it. A missing "v" reads
    // as 0 and keeps the reader's own reason; a 2 gives "unknown version".
    if (r.integer("v") != kVersion) return {std::nullopt, r.error.empty() ? "unknown version" : r.error};
    BusMessage message;
    message.origin = r.text("origin");
    const std::string kind = r.text("kind");
    // Checked before the kind is compared, so a missing kind is reported as missing and not as
    // unknown.
    if (!r.error.empty()) return {std::nullopt, r.error};
    if (!isNodeName(message.origin)) return {std::nullopt, "origin is not a node name"};
    if (kind == "hello") {
        message.body = NodeHello{};
    } else if (kind == "beat") {
        message.body = NodeBeat{};
    } else if (kind == "presence") {
        // All five members are required, so "message" has to be there as text even when hasMessage
        // is false.
        ChatPresence p;
        p.userId = r.text("user");
        p.online = r.flag("online");
        p.status = r.integer("status");
        p.hasMessage = r.flag("hasMessage");
        p.message = r.text("message");
        message.body = std::move(p);
    } else if (kind == "private") {
        ChatPrivate p;
        p.from = r.text("from");
        p.to = r.text("to");
        p.message = r.text("message");
        p.channel = r.text("channel");
        message.body = std::move(p);
    } else if (kind == "push") {
        PushRelay p;
        p.pushIds = r.list("pushIds");
        p.contents = r.map("contents");
        p.data = r.map("data");
        message.body = std::move(p);
    } else {
        return {std::nullopt, "unknown kind"};
    }
    // The one check for the whole body: after a failed read the struct may be partly filled, and
    // it is dropped here.
    if (!r.error.empty()) return {std::nullopt, r.error};
    return {std::move(message), {}};
}

}  // namespace gr::server::cluster
