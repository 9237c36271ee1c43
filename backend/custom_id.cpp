/*
 * Turns random bytes into hex text and uses that text as the device's id: deviceCustomId reads the
 * store, keeps a well-formed value, and otherwise puts fresh text from randomHex in its place and
 * saves it.
 */
#include "backend/custom_id.h"

#include <openssl/rand.h>

#include <algorithm>
#include <random>
#include <vector>

#include "platform/preference_store.h"

namespace gr {

std::string randomHex(std::size_t count) {
    std::vector<unsigned char> bytes(count);
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
        // The secure generator failed (it should not); the system's device is the fallback.
        std::random_device device;
        for (auto& b : bytes) b = static_cast<unsigned char>(device());
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(count * 2);
    for (const unsigned char b : bytes) {
        // High half first: byte 0x3f adds "3f", so count bytes give 2 * count characters.
        text += kHex[b >> 4];
        text += kHex[b & 0xF];
    }
    return text;
}

std::string deviceCustomId(PreferenceStore& store) {
    std::string id = store.getString(kCustomIdKey);
    // Upper-case digits fail the check too, so an id holding them is replaced.
    const bool valid = id.size() == 32 && std::all_of(id.begin(), id.end(), [](char c) {
                           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
                       });
    if (valid) return id;
    id = randomHex(16);
    store.setString(kCustomIdKey, id);
    store.save();
    return id;
}

}  // namespace gr
