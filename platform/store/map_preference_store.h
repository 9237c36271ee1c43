// The in-memory half shared by the preference stores: an ordered map of integer or text values.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/preference_store.h"

namespace gr {

class MapPreferenceStore : public PreferenceStore {
  public:
    using Value = std::variant<int, std::string>;
    using Values = std::map<std::string, Value, std::less<>>;

    bool hasKey(std::string_view key) const override;
    int getInt(std::string_view key, int defaultValue = 0) const override;
    void setInt(std::string_view key, int value) override;
    std::string getString(std::string_view key, std::string_view defaultValue = {}) const override;
    void setString(std::string_view key, std::string_view value) override;
    void deleteKey(std::string_view key) override;
    void deleteAll() override;
    std::vector<std::string> keys() const override;

    const Values& values() const { return values_; }

  protected:
    Values values_;
};

// The store of tests and of runs that must leave nothing behind. save() always succeeds and counts.
class MemoryPreferenceStore final : public MapPreferenceStore {
  public:
    bool save() override {
        ++saveCount_;
        return true;
    }
    int saveCount() const { return saveCount_; }

  private:
    int saveCount_ = 0;
};

}  // namespace gr
