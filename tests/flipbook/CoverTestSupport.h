/*
 * Gives the cover tests a newly built cover and a vector comparison that prints both values when
 * it fails. SetUp registers the shader folder before the factory builds the cover; a test then
 * sets fields on it and rebuilds it by hand or steps app. Near compares component by component, so
 * its tolerance is a box around the expected point, not a distance.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/core/Core.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/render/Shader.h"
#include "flipbook/Cover.h"
#include "flipbook/CoverTemplate.h"

namespace FlipBookTest {

inline ::testing::AssertionResult Near(const Engine::Vector3& actual, const Engine::Vector3& expected,
                                       float tolerance = 1e-4f) {
    const Engine::Vector3 d = actual - expected;
    // A NaN component compares false here, so it fails the check instead of passing.
    if (std::fabs(d.x) <= tolerance && std::fabs(d.y) <= tolerance && std::fabs(d.z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") vs ("
                                         << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

inline ::testing::AssertionResult Near(const Engine::Vector2& actual, const Engine::Vector2& expected,
                                       float tolerance = 1e-5f) {
    if (std::fabs(actual.x - expected.x) <= tolerance && std::fabs(actual.y - expected.y) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ") vs (" << expected.x << ", "
                                         << expected.y << ")";
}

// A cover built by the factory in a fresh App (null renderer, manual clock).
class CoverFixture : public ::testing::Test {
protected:
    // gtest constructs a new fixture for each test, so no app state carries over.
    Engine::App app;
    FlipBook::Cover* cover = nullptr;

    void SetUp() override {
        Engine::Shader::AddSearchPath(PB_SOURCE_DIR "/resources/shaders");
        cover = FlipBook::CreateCover();
        ASSERT_NE(cover, nullptr);
    }
};

}  // namespace FlipBookTest
