#pragma once

#include <string>
#include <vector>

namespace Engine {

// Other installed apps: whether a link or package can be opened, and opening it.
class IMiscBridge {
public:
    virtual ~IMiscBridge() = default;
    virtual bool CanOpenURL(const std::string& text) = 0;
    virtual bool OpenPackage(const std::string& text) = 0;
};

// Desktops have no installed-app registry: nothing can be opened this way.
class DesktopMiscBridge : public IMiscBridge {
public:
    bool CanOpenURL(const std::string&) override { return false; }
    bool OpenPackage(const std::string& text) override;
};

class FakeMiscBridge : public IMiscBridge {
public:
    std::vector<std::string> openable; // answers true for these
    std::vector<std::string> canOpenCalls, openCalls;
    bool CanOpenURL(const std::string& text) override;
    bool OpenPackage(const std::string& text) override;
};

} // namespace Engine
