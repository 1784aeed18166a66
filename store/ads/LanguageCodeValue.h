#pragma once

#include <map>
#include <string>

#include "engine/core/Behaviour.h"

namespace NuvoraCore::Advertising {

// Interface language names to the locales of advertising pictures.
class LanguageCodeValue : public Engine::Behaviour {
public:
    static const std::map<std::string, std::string> languagesDictionary;
    static constexpr const char* DefaultLanguageCode = "en";

    // The code of the language name; DefaultLanguageCode for a name the table lacks.
    static std::string GetCurrentLanguageCode(const std::string& language);
};

} // namespace NuvoraCore::Advertising
