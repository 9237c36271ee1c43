// Any bytes into the strict reader: no crash, no exception, errors inside the text; what it reads writes
// out and reads back to the same value, and the getters take whatever members it holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/json.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

void touchMembers(const nlohmann::json& value) {
    if (!value.is_object()) return;
    for (const auto& [key, member] : value.items()) {
        (void)gr::getString(value, key);
        (void)gr::getInt(value, key);
        (void)gr::getInt64(value, key);
        (void)gr::getDouble(value, key);
        (void)gr::getBool(value, key);
        (void)gr::getObject(value, key);
        (void)gr::getStringArray(value, key);
        require(gr::findMember(value, key) == &member);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const gr::JsonResult r = gr::parseJson(text);
    if (!r.ok()) {
        require(r.error.offset <= text.size());
        require(!r.error.message.empty());
    } else {
        touchMembers(*r.value);
        for (int indent : {-1, 2}) {
            const gr::JsonResult again =
                gr::parseJson(gr::dumpJson(*r.value, indent), gr::JsonLimits{.maxBytes = std::string::npos});
            require(again.ok());
            require(*again.value == *r.value);
        }
    }
    // A document within tight limits reads the same under the usual ones.
    const gr::JsonResult tight = gr::parseJson(text, gr::JsonLimits{.maxBytes = 256, .maxDepth = 3});
    if (tight.ok()) {
        require(r.ok());
        require(*tight.value == *r.value);
    }
    return 0;
}
