// The localization table: texts looked up by key name in the current language, with the language-changed
// event that fixed labels listen to. It knows only key and language names as text, so any table of that
// shape can be loaded; the game's own key list lives above this layer.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "platform/event.h"

namespace gr {

class Localization {
public:
    // The language every lookup falls back to, and the language a new table starts in.
    static constexpr std::string_view kDefaultLanguage = "en";

    Localization();
    Localization(const Localization&) = delete;
    Localization& operator=(const Localization&) = delete;

    // Merges a document of the form {"KEY": {"en": "text", "fr": "texte", ...}, ...} into the table; a
    // later document replaces the texts it names and keeps the rest. Returns an error text when the
    // document is not of that shape (not JSON, not an object, a text that is not a string, an empty name);
    // a rejected document changes nothing.
    std::optional<std::string> load(std::string_view json);

    // Switches to a language the table has texts for (English is always accepted). Raises
    // onLanguageChanged after the switch, and only when the language really changes. An unknown code
    // returns an error text and leaves the language as it was.
    std::optional<std::string> setLanguage(std::string_view code);
    std::string_view language() const { return language_; }
    bool isDefaultLanguage() const { return language_ == kDefaultLanguage; }

    // The text of key in the current language; a key missing there (or with an empty text) falls back to
    // English, then to the key name itself, so a label never comes out empty.
    std::string text(std::string_view key) const;
    // Whether key has a non-empty text in lang (no fallback).
    bool has(std::string_view key, std::string_view lang) const;
    // Every language some loaded row has a text for, plus English.
    const std::set<std::string, std::less<>>& languages() const { return languages_; }
    std::size_t keyCount() const { return texts_.size(); }

    Event<> onLanguageChanged;

private:
    using Row = std::map<std::string, std::string, std::less<>>;
    const std::string* find(std::string_view key, std::string_view lang) const;

    std::map<std::string, Row, std::less<>> texts_;
    std::set<std::string, std::less<>> languages_;
    std::string language_;
};

}  // namespace gr
