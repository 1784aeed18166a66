#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "engine/audio/AudioSystem.h"

namespace AudioTest {

inline std::string Media(const std::string& name) { return std::string(PB_SOURCE_DIR) + "/tests/media/" + name; }

// Root mean square of interleaved stereo samples (both channels together).
inline double Rms(const std::vector<float>& s) {
    if (s.empty()) return 0.0;
    double sum = 0.0;
    for (float v : s) sum += static_cast<double>(v) * v;
    return std::sqrt(sum / static_cast<double>(s.size()));
}

// A fresh memory renderer on the current App, capturing what it mixes; the App closes it.
struct MemoryDevice {
    MemoryDevice() {
        Engine::AudioSystem::Open(Engine::AudioSystem::Backend::Memory).SetCapture(true);
    }
    Engine::AudioSystem& system() { return Engine::AudioSystem::Get(); }
    std::vector<float> Take() { return system().TakeCaptured(); }
};

}  // namespace AudioTest
