#pragma once

#include <string>

namespace Engine {

// The device's country as an upper-case ISO 3166-1 alpha-2 code, empty when unknown.
class ICountryBridge {
public:
    virtual ~ICountryBridge() = default;
    virtual std::string GetCountryCode() = 0;
};

// The region part of the user's locale: "de_AT.UTF-8" -> "AT"; nothing for "C" or "en".
class DesktopCountryBridge : public ICountryBridge {
public:
    std::string GetCountryCode() override;
    // The region of a locale text as above.
    static std::string RegionOfLocale(const std::string& locale);
};

class FakeCountryBridge : public ICountryBridge {
public:
    std::string code;
    int calls = 0;
    std::string GetCountryCode() override {
        ++calls;
        return code;
    }
};

} // namespace Engine
