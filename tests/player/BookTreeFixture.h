#pragma once
// Shared set-up of the book-tree tests: an App with the manual clock, a root object that
// makes the project (standing in for the player), the type tables filled, log capture, and
// small probe classes that record what the tree does to them.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/LogCapture.h"
#include "foundation/formats/Value.h"
#include "player/tree/ActionFactory.h"
#include "player/tree/BaseBehaviour.h"
#include "player/tree/ComponentFactory.h"
#include "engine/render/Material.h"
#include "engine/render/Texture2D.h"
#include "player/switch/IFlipBook.h"
#include "player/tree/INodeMesh.h"
#include "player/tree/Node.h"
#include "player/tree/Project.h"
#include "player/tree/Scene.h"
#include "player/actions/ActionTypes.h"
#include "player/actions/BaseAction.h"
#include "player/actions/PlaceholderAction.h"
#include "player/components/BaseComponent.h"
#include "player/components/PlaceholderComponent.h"

namespace booktree {

using ZozuVeradi::BaseBehaviour;
using ZozuVeradi::Node;
using ZozuVeradi::Project;
using ZozuVeradi::Scene;
using ZozuVeradi::Actions::BaseAction;

// Stands in for the mesh component: records what the node pushes into it.
class ProbeMesh : public ZozuVeradi::Components::BaseComponent, public ZozuVeradi::INodeMesh {
public:
    void ReadSettings(const MapPtr& d) override { initData = d; ++initializeCalls; }
    void Reset() override { ++resetCalls; }
    void UpdateVisibility(bool v, float o) override {
        ++visibilityCalls;
        visible = v;
        opacity = o;
    }
    float GetDefaultOpacity() const override { return defaultOpacity; }
    void SetDefaultOpacity(float v) override { defaultOpacity = v; }
    void SetHierarchyIndices(int32_t index, int32_t parentIndex) override {
        hierarchyIndex = index;
        hierarchyParent = parentIndex;
    }

    MapPtr initData;
    int initializeCalls = 0;
    int resetCalls = 0;
    int visibilityCalls = 0;
    bool visible = true;
    float opacity = -1.0f;
    float defaultOpacity = 1.0f;
    int32_t hierarchyIndex = -1;
    int32_t hierarchyParent = -1;
};

// An action that records its life cycle into a shared journal. With `passThrough` its
// Start completes at once (fires "Start", then "Complete").
class ProbeAction : public ZozuVeradi::Actions::ActionOf<ProbeAction> {
public:
    static inline std::vector<std::string>* journal = nullptr;
    static inline bool passThrough = false;

    ProbeAction() { time = 5.0f; }  // so that a missing "time" shows it keeps its default

    void ReadSettings(const MapPtr& d) override {
        ActionOf::ReadSettings(d);
        data = d;
    }
    void Start() override {
        ++starts;
        seenCaller = callingAction;
        Note("start");
        BaseAction::Start();
        if (passThrough) Complete();
    }
    void Stop() override {
        ++stops;
        Note("stop");
        BaseAction::Stop();
    }
    void In() override {
        ++ins;
        Note("in");
    }
    void Prepare() override {
        ++prepares;
        BaseAction::Prepare();
    }
    void Awake() override {
        ++awakes;
        Note("awake");
        BaseAction::Awake();
    }
    void ResetAction() override {
        ++resets;
        BaseAction::ResetAction();
    }
    void Pause() override {
        ++pauses;
        BaseAction::Pause();
    }
    void Unpause() override {
        ++unpauses;
        BaseAction::Unpause();
    }
    void Update() override { ++updates; }

    void Note(const std::string& what) {
        if (journal) journal->push_back(what + " " + std::to_string(id));
    }

    MapPtr data;
    const BaseAction* seenCaller = nullptr;
    int starts = 0, stops = 0, ins = 0, prepares = 0, awakes = 0, resets = 0, pauses = 0, unpauses = 0,
        updates = 0;
};

// Stands in for the 3D book: records the textures and materials it is given, keeps the camera
// control's two counters (lowering stops at 0) and hands out the ray camera it is given.
class ProbeFlipBook : public Engine::Behaviour, public ZozuVeradi::IFlipBook {
public:
    using Mat = std::shared_ptr<Engine::Material>;
    using Tex = std::shared_ptr<Engine::Texture>;

    ProbeFlipBook()
        : left(std::make_shared<Engine::Material>(nullptr)), right(std::make_shared<Engine::Material>(nullptr)) {}

    void SetPlayer(ZozuVeradi::Player*) override {}
    void SetRaycasterScene(Scene*) override {}
    bool processing() const override { return false; }
    Mat defaultLeftPage() const override { return left; }
    Mat defaultRightPage() const override { return right; }
    void OpenBook(int, Mat, Mat, std::function<void()>) override {}
    void FlipPage(int, FlipSide, Mat, Mat, Mat, Mat, std::function<void()>) override {}
    void SetLeftPage(Mat) override {}
    void SetRightPage(Mat) override {}
    void UpdatePages() override { ++pageUpdates; }
    void CompleteFlippingByHand() override {}
    Engine::Camera* RayCamera() const override { return rayCamera.Get(); }
    void SetCameraTarget(const Engine::Vector3&, const Engine::Quaternion&) override {}
    void RaiseFreezeMoveByHand() override { ++freeze; }
    void LowerFreezeMoveByHand() override {
        if (freeze > 0) --freeze;
    }
    int FreezeMoveByHand() const override { return freeze; }
    void RaiseCameraMoving() override { ++moving; }
    void LowerCameraMoving() override {
        if (moving > 0) --moving;
    }
    int CameraMoving() const override { return moving; }
    void SetCoverLeft(Tex t) override { Note("cover-left", t); }
    void SetCoverRight(Tex t) override { Note("cover-right", t); }
    void SetCoverInsideLeft(Tex t) override { Note("cover-inside-left", t); }
    void SetCoverInsideRight(Tex t) override { Note("cover-inside-right", t); }
    void SetCoverBinding(Tex t) override { Note("cover-binding", t); }
    void SetPageSide(Tex t) override { Note("page-side", t); }
    void SetBackground(Tex t) override { Note("background", t); }
    void SetTable(Tex t) override { Note("table", t); }
    void SetFloor(Tex t) override { Note("floor", t); }

    void Note(const std::string& what, const Tex& t) {
        if (t) given.push_back({what, t});
    }

    Mat left, right;
    std::vector<std::pair<std::string, Tex>> given;
    int pageUpdates = 0;
    // The camera that draws and hit-tests the book's scenes; none unless a test gives one.
    Engine::Ref<Engine::Camera> rayCamera;
    int freeze = 0, moving = 0;
};

// Builds trees from data tables. Probe classes are registered under the names given in
// `probeComponents` / `probeActions` for the test and the stand-ins are restored afterwards.
class TreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ZozuVeradi::Actions::ActionTypes::RegisterAll();
        rootObject = Engine::GameObject::Create("root");
        root = rootObject->AddComponent<BaseBehaviour>();
        ProbeAction::journal = &journal;
        ProbeAction::passThrough = false;
    }

    void TearDown() override {
        ProbeAction::journal = nullptr;
        ProbeAction::passThrough = false;
        for (const std::string& name : probedComponents) ZozuVeradi::ComponentFactory::Unregister(name);
        for (const std::string& name : probedActions) ZozuVeradi::ActionFactory::Unregister(name);
        ZozuVeradi::Actions::ActionTypes::RegisterAll();
    }

    void ProbeComponent(const std::string& typeName) {
        ASSERT_TRUE(ZozuVeradi::ComponentFactory::RegisterClass<ProbeMesh>(typeName));
        probedComponents.push_back(typeName);
    }

    void ProbeActions(const std::string& typeName) {
        ASSERT_TRUE(ZozuVeradi::ActionFactory::RegisterClass<ProbeAction>(typeName));
        probedActions.push_back(typeName);
    }

    // The stand-ins for a type, whether or not its class has been built since.
    void StandInComponent(const std::string& typeName) {
        std::string className = ZozuVeradi::ComponentFactory::Find(typeName)->className;
        ZozuVeradi::ComponentFactory::Register(typeName, [className](BaseBehaviour& owner) -> ZozuVeradi::Components::BaseComponent* {
            return owner.gameObject()->AddComponent<ZozuVeradi::Components::PlaceholderComponent>(className);
        });
        probedComponents.push_back(typeName);
    }

    void StandInAction(const std::string& typeName) {
        std::string className = ZozuVeradi::ActionFactory::Find(typeName)->className;
        ZozuVeradi::ActionFactory::Register(typeName, [className] {
            return std::shared_ptr<BaseAction>(std::make_shared<ZozuVeradi::Actions::PlaceholderAction>(className));
        });
        probedActions.push_back(typeName);
    }

    Project* Build(const Value& book) { return root->CreateChild<Project>(book.AsMap()); }

    static ProbeMesh* MeshOf(BaseBehaviour* b) { return dynamic_cast<ProbeMesh*>(b->nodeMesh.Get()); }
    static ProbeAction* Probe(const std::shared_ptr<BaseAction>& a) { return dynamic_cast<ProbeAction*>(a.get()); }

    Engine::App app;
    Engine::LogCapture log;
    Engine::GameObject* rootObject = nullptr;
    BaseBehaviour* root = nullptr;
    std::vector<std::string> journal;
    std::vector<std::string> probedComponents;
    std::vector<std::string> probedActions;
};

// Small builders for book tables.
inline Value NodeTable(int id, std::initializer_list<Value> extra = {}) {
    Value m = Value::Map({"id", id});
    const ValueList items(extra);
    for (std::size_t i = 0; i + 1 < items.size(); i += 2) m.AsMap()->Set(items[i], items[i + 1]);
    return m;
}

inline Value Book(std::initializer_list<Value> scenes, std::initializer_list<Value> extra = {}) {
    Value m = Value::Map({"uuid", "book-1", "scenes", Value::List(scenes)});
    const ValueList items(extra);
    for (std::size_t i = 0; i + 1 < items.size(); i += 2) m.AsMap()->Set(items[i], items[i + 1]);
    return m;
}

}  // namespace booktree
