#pragma once

#include <string>

namespace ZozuVeradi {

// Decides once, from the graphics device, whether the device can afford soft particles.
class QualityManager {
public:
    // Reads the device facts of Engine::DeviceInfo.
    QualityManager();
    // From explicit facts (the same rule).
    QualityManager(int graphicsShaderLevel, const std::string& graphicsDeviceName);

    // Shader model 3.0 or better, except the PowerVR SGX chips up to the 542.
    static bool SoftParticlesSupported(int graphicsShaderLevel, const std::string& graphicsDeviceName);

    // Read by the particles component and the 3D book's camera; nothing changes it later.
    bool softParticlesEnabled = false;
};

}  // namespace ZozuVeradi
