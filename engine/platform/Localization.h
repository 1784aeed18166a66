#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Event.h"

namespace Engine {

// Term tables of the interface languages, one JSON file per language under
// resources/localization/ ("en.json"):
//     {"language": "English", "code": "en", "terms": {"share_message": "...", ...}}
// A term missing (or empty) in the current language falls back to the fallback language
// (English when it is there, else the first loaded). The current language starts as the
// system language when it has a table, else the fallback. Main thread only.
class Localization {
public:
    // Loaded from Folders::resourcesPath() + "/localization" on first use.
    static Localization& Instance();

    // Replaces the tables with every *.json of folder (sorted by file name). Bad files are
    // logged and skipped. Returns whether at least one language was loaded. The current
    // language is chosen afresh without raising onLanguageChanged.
    bool Load(const std::string& folder);
    // Adds or replaces one language (tests and tools).
    void AddLanguage(const std::string& name, const std::string& code,
                     std::map<std::string, std::string> terms);
    void Clear();

    std::vector<std::string> languages() const;               // names, in load order
    bool HasLanguage(std::string_view nameOrCode) const;      // exact name or code
    std::optional<std::string> CodeOf(std::string_view name) const;

    const std::string& currentLanguage() const { return current_; }
    const std::string& currentLanguageCode() const { return currentCode_; }
    // By exact name or code. Raises onLanguageChanged when the language changes; an unknown
    // language changes nothing and returns false.
    bool SetCurrentLanguage(std::string_view nameOrCode);

    std::optional<std::string> GetTranslation(std::string_view term) const;
    // The translation, else `otherwise`.
    std::string Translate(std::string_view term, std::string_view otherwise) const;
    // Translate(term, term).
    std::string Translate(std::string_view term) const { return Translate(term, term); }

    // Raised after the current language changed.
    Event<> onLanguageChanged;

private:
    struct Language {
        std::string name, code;
        std::map<std::string, std::string, std::less<>> terms;
    };
    const Language* Find(std::string_view nameOrCode) const;
    void ChooseStartLanguage();

    std::vector<Language> languages_;
    std::string current_, currentCode_;
    std::string fallback_;
};

} // namespace Engine
