/*
 * Loads term tables from JSON files into a list of languages and looks terms up in the current
 * language, then in the fallback. Load validates each file and passes it to AddLanguage;
 * ChooseStartLanguage then settles both languages once the whole list is known. Find is the shared
 * lookup behind selection and translation. The current and fallback languages are held by name,
 * not by pointer, so they survive growth of the list.
 */
#include "engine/platform/Localization.h"

#include "engine/core/Log.h"
#include "engine/io/Files.h"
#include "engine/io/Folders.h"
#include "engine/platform/DeviceInfo.h"

#include <nlohmann/json.hpp>

namespace Engine {

Localization& Localization::Instance() {
    // Allocated once and not deleted, so the reference stays usable while other statics are
    // destroyed at exit. The result of Load is ignored: with no tables, lookups simply find
    // nothing.
    static Localization* instance = [] {
        auto* l = new Localization();
        l->Load(Folders::resourcesPath() + "/localization");
        return l;
    }();
    return *instance;
}

bool Localization::Load(const std::string& folder) {
    languages_.clear();
    for (const std::string& name : Files::List(folder)) {
        // At least six characters means a name before the extension: "a.json" passes, a bare
        // ".json" does not.
        if (name.size() < 6 || name.compare(name.size() - 5, 5, ".json") != 0)
            continue;
        const std::string path = folder + "/" + name;
        std::string error;
        auto text = Files::ReadAllText(path, &error);
        if (!text) {
            Log::Error("Localization: " + error);
            continue;
        }
        // With exceptions switched off, malformed JSON comes back as a discarded value, which the
        // next test catches before it looks at any key.
        auto doc = nlohmann::json::parse(*text, nullptr, false);
        if (doc.is_discarded() || !doc.is_object() || !doc.contains("language") ||
            !doc["language"].is_string() || !doc.contains("code") || !doc["code"].is_string() ||
            !doc.contains("terms") || !doc["terms"].is_object()) {
            Log::Error("Localization: " + path +
                       " is not a term table ({\"language\", \"code\", \"terms\"})");
            continue;
        }
        std::map<std::string, std::string> terms;
        for (auto& [key, value] : doc["terms"].items()) {
            // A term that is not a string costs only that term; the rest of the table is still
            // loaded.
            if (value.is_string())
                terms[key] = value.get<std::string>();
            else
                Log::Warning("Localization: term " + key + " of " + path + " is not a text");
        }
        AddLanguage(doc["language"].get<std::string>(), doc["code"].get<std::string>(),
                    std::move(terms));
    }
    // Needed although AddLanguage may already have chosen. With files de, en and fr on a French
    // system, a first load picks German when de arrives; only this final pass sees the French
    // table.
    ChooseStartLanguage();
    return !languages_.empty();
}

void Localization::AddLanguage(const std::string& name, const std::string& code,
                               std::map<std::string, std::string> terms) {
    // The member map has a transparent comparator, unlike the parameter's, so the entries are
    // copied across. In return GetTranslation can search by string_view without building a string.
    Language lang{name, code, {terms.begin(), terms.end()}};
    for (Language& l : languages_) {
        // A known name is replaced in its old position, which keeps the load order and the current
        // choice. Terms are not merged with the old ones.
        if (l.name == name) {
            l = std::move(lang);
            return;
        }
    }
    languages_.push_back(std::move(lang));
    if (current_.empty())
        ChooseStartLanguage();
    else if (fallback_.empty() || name == "English")
        fallback_ = Find("English") ? "English" : languages_.front().name;
}

void Localization::Clear() {
    languages_.clear();
    current_.clear();
    currentCode_.clear();
    fallback_.clear();
}

void Localization::ChooseStartLanguage() {
    current_.clear();
    currentCode_.clear();
    fallback_.clear();
    if (languages_.empty())
        return;
    // The fallback is settled first because the start language resorts to it when the system
    // language has no table.
    fallback_ = Find("English") ? "English" : languages_.front().name;
    const Language* start = Find(DeviceInfo::systemLanguage());
    if (!start)
        start = Find(fallback_);
    current_ = start->name;
    currentCode_ = start->code;
}

const Localization::Language* Localization::Find(std::string_view nameOrCode) const {
    if (nameOrCode.empty())
        return nullptr;
    // Names are searched through the whole list before codes, so a name match wins over an equal
    // code in an earlier entry. The returned pointer refers into languages_ and must not be kept
    // across a call that changes the list.
    for (const Language& l : languages_)
        if (l.name == nameOrCode)
            return &l;
    for (const Language& l : languages_)
        if (l.code == nameOrCode)
            return &l;
    return nullptr;
}

std::vector<std::string> Localization::languages() const {
    std::vector<std::string> names;
    for (const Language& l : languages_)
        names.push_back(l.name);
    return names;
}

bool Localization::HasLanguage(std::string_view nameOrCode) const {
    return Find(nameOrCode) != nullptr;
}

std::optional<std::string> Localization::CodeOf(std::string_view name) const {
    for (const Language& l : languages_)
        if (l.name == name)
            return l.code;
    return std::nullopt;
}

bool Localization::SetCurrentLanguage(std::string_view nameOrCode) {
    const Language* lang = Find(nameOrCode);
    if (!lang)
        return false;
    // Compared by resolved name: with English current, passing "en" returns true without raising
    // the event.
    if (lang->name == current_)
        return true;
    current_ = lang->name;
    currentCode_ = lang->code;
    // Raised last, so listeners already read the new name and code.
    onLanguageChanged.Raise();
    return true;
}

std::optional<std::string> Localization::GetTranslation(std::string_view term) const {
    for (const std::string* name : {&current_, &fallback_}) {
        const Language* lang = Find(*name);
        if (!lang)
            continue;
        auto it = lang->terms.find(term);
        // An empty text counts as untranslated and lets the search go on to the fallback.
        if (it != lang->terms.end() && !it->second.empty())
            return it->second;
    }
    return std::nullopt;
}

std::string Localization::Translate(std::string_view term, std::string_view otherwise) const {
    auto t = GetTranslation(term);
    return t ? *t : std::string(otherwise);
}

} // namespace Engine
