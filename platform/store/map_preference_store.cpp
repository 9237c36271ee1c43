/*
 * Answers reads and writes of preferences from an ordered map in memory. Changes go no further
 * than values_, and storing them is left to the derived class's save().
 */
#include "platform/store/map_preference_store.h"

namespace gr {

bool MapPreferenceStore::hasKey(std::string_view key) const {
    return values_.find(key) != values_.end();
}

int MapPreferenceStore::getInt(std::string_view key, int defaultValue) const {
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    // A value of the other type counts as missing, with no conversion: after setString("coins",
    // "5"), getInt("coins", 0) gives 0.
    if (const int* value = std::get_if<int>(&it->second)) return *value;
    return defaultValue;
}

void MapPreferenceStore::setInt(std::string_view key, int value) {
    // Replaces an earlier value along with its type, so a key that held text holds an int
    // afterwards.
    values_.insert_or_assign(std::string(key), value);
}

std::string MapPreferenceStore::getString(std::string_view key, std::string_view defaultValue) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::string(defaultValue);
    if (const std::string* value = std::get_if<std::string>(&it->second)) return *value;
    return std::string(defaultValue);
}

void MapPreferenceStore::setString(std::string_view key, std::string_view value) {
    values_.insert_or_assign(std::string(key), std::string(value));
}

void MapPreferenceStore::deleteKey(std::string_view key) {
    auto it = values_.find(key);
    if (it != values_.end()) values_.erase(it);
}

void MapPreferenceStore::deleteAll() {
    values_.clear();
}

// Returns copies in sorted order, so a caller may delete keys while looping over the result.
std::vector<std::string> MapPreferenceStore::keys() const {
    std::vector<std::string> out;
    out.reserve(values_.size());
    for (const auto& [key, value] : values_) out.push_back(key);
    return out;
}

}  // namespace gr
