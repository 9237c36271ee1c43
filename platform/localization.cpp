/*
 * Merges JSON tables of texts into one table by key and language, and answers lookups from it with
 * a fallback. Loading also records the languages it meets, and switching accepts only recorded
 * codes. Lookups share one helper that treats an empty text as missing.
 */
#include "platform/localization.h"

#include "platform/json.h"

namespace gr {

// English is recorded from the start, so switching back to it works even when no table has been
// loaded.
Localization::Localization() : languages_{std::string(kDefaultLanguage)}, language_(kDefaultLanguage) {}

std::optional<std::string> Localization::load(std::string_view json) {
    JsonResult parsed = parseJson(json);
    if (!parsed) return "localization table is not valid JSON: " + parsed.error.text();
    const nlohmann::json& doc = *parsed.value;
    if (!doc.is_object()) return std::string("localization table must be a JSON object of keys");

    // Validate everything before touching the table, so a bad document loses nothing.
    std::map<std::string, Row, std::less<>> incoming;
    for (const auto& [key, row] : doc.items()) {
        if (key.empty()) return std::string("localization table has an empty key name");
        if (!row.is_object()) return "localization key \"" + key + "\" must map language codes to texts";
        Row& texts = incoming[key];
        for (const auto& [lang, value] : row.items()) {
            if (lang.empty()) return "localization key \"" + key + "\" has an empty language code";
            if (!value.is_string())
                return "localization key \"" + key + "\" has a non-text value for language \"" + lang + "\"";
            texts[lang] = value.get<std::string>();
        }
    }

    // Nothing is rejected from here on. The merge goes text by text: {"A": {"fr": "x"}} replaces
    // the French text of A and keeps its English one.
    for (auto& [key, row] : incoming) {
        Row& target = texts_[key];
        for (auto& [lang, value] : row) {
            languages_.insert(lang);
            target[lang] = std::move(value);
        }
    }
    return std::nullopt;
}

std::optional<std::string> Localization::setLanguage(std::string_view code) {
    if (languages_.find(code) == languages_.end())
        return "unknown language \"" + std::string(code) + "\"; the language stays \"" + language_ + "\"";
    if (code == language_) return std::nullopt;
    language_ = std::string(code);
    // Raised after language_ is stored, so a handler that calls text() already gets the new
    // language.
    onLanguageChanged.raise();
    return std::nullopt;
}

const std::string* Localization::find(std::string_view key, std::string_view lang) const {
    const auto row = texts_.find(key);
    if (row == texts_.end()) return nullptr;
    const auto cell = row->second.find(lang);
    if (cell == row->second.end() || cell->second.empty()) return nullptr;
    return &cell->second;
}

std::string Localization::text(std::string_view key) const {
    // With language fr and a row {"en": "Yes", "fr": ""}, the first lookup gives null and the
    // second returns Yes.
    if (const std::string* found = find(key, language_)) return *found;
    if (const std::string* english = find(key, kDefaultLanguage)) return *english;
    return std::string(key);
}

bool Localization::has(std::string_view key, std::string_view lang) const {
    return find(key, lang) != nullptr;
}

}  // namespace gr
