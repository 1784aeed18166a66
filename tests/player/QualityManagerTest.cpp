/*
 * Checks how a shader level and a device name together decide whether soft particles are enabled.
 * A table of cases goes straight to the two-argument constructor, while a separate test lets the
 * default constructor pick up the process-wide device facts, which it replaces and afterwards puts
 * back.
 */
#include "player/QualityManager.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "engine/platform/DeviceInfo.h"

using ZozuVeradi::QualityManager;

namespace {

struct DeviceCase {
    int shaderLevel;
    std::string deviceName;
    bool softParticles;
};

// GoogleTest finds this by argument-dependent lookup and uses it to describe a failing case; the
// quotes keep empty and blank-padded names visible.
void PrintTo(const DeviceCase& c, std::ostream* os) { *os << c.shaderLevel << " \"" << c.deviceName << '"'; }

class QualityManagerCases : public ::testing::TestWithParam<DeviceCase> {};

TEST_P(QualityManagerCases, SoftParticlesFromDeviceFacts) {
    const DeviceCase& c = GetParam();
    EXPECT_EQ(QualityManager(c.shaderLevel, c.deviceName).softParticlesEnabled, c.softParticles);
}

INSTANTIATE_TEST_SUITE_P(
    Devices, QualityManagerCases,
    ::testing::Values(DeviceCase{30, "PowerVR SGX 540", false},      // an old chip, whatever its shader level
                      DeviceCase{30, "PowerVR SGX 542", false},      // the last of them
                      DeviceCase{30, "PowerVR SGX 543", true},       //
                      DeviceCase{30, "PowerVR SGX 544MP", true},     // no number: the level decides
                      DeviceCase{25, "PowerVR SGX 544MP", false},    //
                      DeviceCase{30, "  powervr sgx 530  ", false},  // any case, blanks around
                      DeviceCase{35, "PowerVR SGX PowerVR SGX 531", false},  // every mention goes
                      DeviceCase{25, "Mali-T760", false},            // level below 30 on any device
                      DeviceCase{30, "llvmpipe (LLVM 15.0.6, 256 bits)", true},
                      DeviceCase{50, "", true}, DeviceCase{0, "", false}));

TEST(QualityManager, ReadsTheRunningDevice) {
    // The copy is needed because the facts are shared by the whole process. The checks below are
    // non-fatal, so a failed one still reaches the last line, which restores them for later tests.
    const Engine::DeviceFacts saved = Engine::DeviceInfo::facts();
    Engine::DeviceFacts facts = saved;
    facts.graphicsShaderLevel = 30;
    facts.graphicsDeviceName = "PowerVR SGX 540";
    Engine::DeviceInfo::Set(facts);
    EXPECT_FALSE(QualityManager().softParticlesEnabled);
    facts.graphicsDeviceName = "Adreno (TM) 640";
    Engine::DeviceInfo::Set(facts);
    EXPECT_TRUE(QualityManager().softParticlesEnabled);
    Engine::DeviceInfo::Set(saved);
}

}  // namespace
