#pragma once

// Helpers for service tests that talk to a loopback server: a temporary folder, frames stepped
// on the manual clock while the network answers (every wait bounded by wall time), and a
// small PNG.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/App.h"
#include "engine/io/ImageCodec.h"
#include "engine/net/WebRequest.h"

namespace ServiceTests {

struct TempDir {
    std::string path;
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "pb-svc-XXXXXX").string();
        path = mkdtemp(tmpl.data());
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::recursive_directory_iterator(path))
            out.push_back(std::filesystem::relative(e.path(), path).string());
        return out;
    }
};

// Steps frames of dt (0 keeps the manual clock still) until done() or wallSeconds pass.
inline bool StepUntil(Engine::App& app, const std::function<bool()>& done,
                      double wallSeconds = 5.0, float dt = 0.0f) {
    auto until = std::chrono::steady_clock::now() +
                 std::chrono::milliseconds(static_cast<long>(wallSeconds * 1000));
    while (!done()) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        if (auto* m = app.Find<Engine::WebRequestManager>())
            m->Poll(5);
        app.Step(dt);
    }
    return true;
}

// Lets requests in flight finish without moving the clock.
inline void SettleNetwork(Engine::App& app, double wallSeconds = 5.0) {
    StepUntil(app, [&] {
        auto* m = app.Find<Engine::WebRequestManager>();
        return !m || m->activeCount() == 0;
    }, wallSeconds);
    app.Step(0.0f);
}

inline std::vector<std::uint8_t> SmallPng(int w = 3, int h = 2) {
    Engine::Image image;
    image.width = w;
    image.height = h;
    image.channels = 4;
    image.pixels.resize(static_cast<std::size_t>(w * h * 4));
    for (std::size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = static_cast<std::uint8_t>(i * 37);
    return Engine::ImageCodec::EncodePng(image);
}

} // namespace ServiceTests
