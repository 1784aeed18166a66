#pragma once

#include <string>
#include <vector>

namespace Engine {

// The system share sheet (a PNG picture and a text).
class IShareBridge {
public:
    virtual ~IShareBridge() = default;
    // Returns whether the share was handed on.
    virtual bool Share(const std::string& text, const std::string& imagePath,
                       const std::string& subject) = 0;
};

// Desktops have no share sheet: the picture is copied to persistentDataPath/shared/ as
// "shared-N.png" with the text beside it in "shared-N.txt", and the place is logged.
class DesktopShareBridge : public IShareBridge {
public:
    bool Share(const std::string& text, const std::string& imagePath,
               const std::string& subject) override;
    // Where the last share was written (the .png path, or the .txt path without a picture).
    const std::string& lastSharedPath() const { return lastSharedPath_; }

private:
    std::string lastSharedPath_;
};

class FakeShareBridge : public IShareBridge {
public:
    struct Call {
        std::string text, imagePath, subject;
    };
    std::vector<Call> calls;
    bool Share(const std::string& text, const std::string& imagePath,
               const std::string& subject) override {
        calls.push_back({text, imagePath, subject});
        return true;
    }
};

} // namespace Engine
