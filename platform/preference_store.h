// The per-user key-value store that keeps settings, name, avatar, local coins and counters between runs.
// Values are integers or texts under text keys; the real store is a file written atomically, tests use one
// in memory. Setters change the store at once; save() makes the change durable.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace gr {

class PreferenceStore {
  public:
    virtual ~PreferenceStore() = default;

    virtual bool hasKey(std::string_view key) const = 0;
    // The integer under key; defaultValue when the key is missing or holds a text.
    virtual int getInt(std::string_view key, int defaultValue = 0) const = 0;
    virtual void setInt(std::string_view key, int value) = 0;
    // The text under key; defaultValue when the key is missing or holds an integer.
    virtual std::string getString(std::string_view key, std::string_view defaultValue = {}) const = 0;
    virtual void setString(std::string_view key, std::string_view value) = 0;
    virtual void deleteKey(std::string_view key) = 0;
    virtual void deleteAll() = 0;
    // Every key present, in key order.
    virtual std::vector<std::string> keys() const = 0;
    // Makes every change so far durable. Returns false when it could not (the values stay in memory and
    // the next save tries again).
    virtual bool save() = 0;
};

}  // namespace gr
