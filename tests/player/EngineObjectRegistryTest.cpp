/*
 * Tests the registry that maps a path to a factory and keeps the template it made for later loads.
 * The fixture registers a box factory that counts its runs, which tells a kept template from one
 * made anew. The tests then drop their references, the App or the registration and check what Load
 * still gives.
 */
#include "player/EngineObjectRegistry.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/LogCapture.h"
#include "engine/core/Transform.h"

using ZozuVeradi::EngineObjectRegistry;
using ZozuVeradi::EngineObjectTemplate;

namespace {

const std::string kPath = "ZozuVeradi/EngineObjects/Test/Box";

class EngineObjectRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        EngineObjectRegistry::Register(kPath, [this] {
            ++made;
            return std::make_shared<EngineObjectTemplate>(kPath, [](Engine::Transform* parent) {
                return Engine::GameObject::Create("Box", parent);
            });
        });
    }
    // Registrations outlast the App, and the box factory captures this fixture, so it has to go
    // before the fixture does. The other two paths are listed for the one test that adds them.
    void TearDown() override {
        for (const std::string& p : {kPath, std::string("ZozuVeradi/EngineObjects/Test/Null"),
                                     std::string("ZozuVeradi/EngineObjects/Test/Throws")})
            EngineObjectRegistry::Unregister(p);
    }
    // Counts runs of the factory, not copies made by Instantiate.
    int made = 0;
    std::unique_ptr<Engine::App> app = std::make_unique<Engine::App>();
    Engine::LogCapture log;
};

}  // namespace

TEST_F(EngineObjectRegistryTest, LoadMakesOnceAndUnloadUnusedDropsWhatNobodyHolds) {
    auto a = EngineObjectRegistry::Load(kPath);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->path(), kPath);
    auto b = EngineObjectRegistry::Load(kPath);
    EXPECT_EQ(a, b);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(EngineObjectRegistry::LoadedCount(), 1);

    auto* parent = Engine::GameObject::Create("parent");
    Engine::GameObject* copy = a->Instantiate(parent->transform());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->transform()->parent(), parent->transform());
    EXPECT_NE(a->Instantiate(nullptr), copy);

    // Still held: kept.
    EXPECT_EQ(EngineObjectRegistry::UnloadUnused(), 0);
    EXPECT_TRUE(EngineObjectRegistry::IsLoaded(kPath));
    a.reset();
    b.reset();
    // Both pointers shared one template, so the count is 1. The copies made above do not keep it
    // loaded.
    EXPECT_EQ(EngineObjectRegistry::UnloadUnused(), 1);
    EXPECT_FALSE(EngineObjectRegistry::IsLoaded(kPath));
    // Loaded again: made anew.
    EXPECT_NE(EngineObjectRegistry::Load(kPath), nullptr);
    EXPECT_EQ(made, 2);
}

TEST_F(EngineObjectRegistryTest, LoadedTemplatesBelongToTheirApp) {
    ASSERT_NE(EngineObjectRegistry::Load(kPath), nullptr);
    app.reset();
    EXPECT_EQ(EngineObjectRegistry::Load(kPath), nullptr);  // no App
    EXPECT_EQ(EngineObjectRegistry::LoadedCount(), 0);
    app = std::make_unique<Engine::App>();
    // The new App starts with nothing loaded, yet the path is still registered, so the next Load
    // works without another Register.
    EXPECT_FALSE(EngineObjectRegistry::IsLoaded(kPath));
    EXPECT_NE(EngineObjectRegistry::Load(kPath), nullptr);
    // One run under each App; the Load without an App never reached the factory.
    EXPECT_EQ(made, 2);
}

TEST_F(EngineObjectRegistryTest, UnknownPathsAndFailingFactoriesGiveNothing) {
    EngineObjectRegistry::Register("ZozuVeradi/EngineObjects/Test/Null", [] { return nullptr; });
    EngineObjectRegistry::Register("ZozuVeradi/EngineObjects/Test/Throws",
                                   []() -> std::shared_ptr<EngineObjectTemplate> { throw std::runtime_error("broken"); });
    // "Test/Box" fails although the box is registered, because a path must be given in full.
    for (const char* path : {"", "Test/Box", "ZozuVeradi/EngineObjects/", "ZozuVeradi/EngineObjects/Test/Nothing",
                             "ZozuVeradi/EngineObjects/Test/Null", "ZozuVeradi/EngineObjects/Test/Throws"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(EngineObjectRegistry::Load(path), nullptr);
    }
    EXPECT_EQ(EngineObjectRegistry::LoadedCount(), 0);
    // Of the six paths only the throwing factory logs an error; Load catches the exception and
    // puts its text in the log.
    EXPECT_EQ(log.Count(Engine::LogLevel::Error), 1u);
    EXPECT_TRUE(log.Contains("broken", Engine::LogLevel::Error));
    EXPECT_TRUE(EngineObjectRegistry::IsRegistered(kPath));
    EngineObjectRegistry::Unregister(kPath);
    EXPECT_FALSE(EngineObjectRegistry::IsRegistered(kPath));
    // The box was never loaded in this test, so no kept template could answer here.
    EXPECT_EQ(EngineObjectRegistry::Load(kPath), nullptr);
}

TEST_F(EngineObjectRegistryTest, TemplateWithoutBuildMakesNoCopy) {
    const EngineObjectTemplate empty("ZozuVeradi/EngineObjects/Test/Empty", nullptr);
    EXPECT_EQ(empty.Instantiate(nullptr), nullptr);
}
