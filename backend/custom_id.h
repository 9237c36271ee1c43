// The account id this device signs in with: a random 128-bit value made on the first start and kept in
// the preferences. It is never derived from the machine, so nothing about the device leaves it.
#pragma once

#include <string>

namespace gr {

class PreferenceStore;

// The preference key that keeps the id.
inline constexpr const char* kCustomIdKey = "backendCustomId";

// count random bytes from the system's secure generator as lower-case hex.
std::string randomHex(std::size_t count);

// The stored id; on the first call (or when the stored value is not 32 hex digits) a new one is made,
// stored and saved.
std::string deviceCustomId(PreferenceStore& store);

}  // namespace gr
