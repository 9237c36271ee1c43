// Feeds any bytes to the readers of stored and configured text: the preferences file, the build settings,
// Base64 identifiers and their decrypted UTF-16 text. Nothing crashes, and whatever is accepted survives a
// write and a second read unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/game_data.h"
#include "platform/crypto.h"
#include "platform/store/file_preference_store.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    if (auto values = gr::FilePreferenceStore::parse(text)) {
        auto again = gr::FilePreferenceStore::parse(gr::FilePreferenceStore::serialize(*values));
        check(again.has_value() && *again == *values);
    }

    gr::GameSkinsParse skins = gr::parseGameSkins(text);
    check(skins.settings.has_value() != !skins.error.empty());
    if (skins.settings) {
        check(!skins.settings->skins.empty());
        check(skins.settings->adIdCipher.salt.size() == 12);
        gr::GameSkins table(*skins.settings, [] { return false; });
        (void)table.currentGameData().gameTitle.size();
    }

    if (auto decoded = gr::base64Decode(text)) {
        auto again = gr::base64Decode(gr::base64Encode(decoded.value()));
        check(again.ok() && again.value() == decoded.value());
    }

    const std::span<const std::uint8_t> bytes(data, size);
    if (auto utf8 = gr::utf16leToUtf8(bytes)) {
        auto back = gr::utf8ToUtf16le(utf8.value());
        check(back.ok() && back.value() == gr::Bytes(bytes.begin(), bytes.end()));
    }
    if (bytes.size() >= 48) {
        auto plain = gr::aes256CbcDecrypt(bytes.first(32), bytes.subspan(32, 16), bytes.subspan(48));
        if (plain) (void)gr::utf16leToUtf8(plain.value());
    }
    return 0;
}
