#pragma once
// A book with a HUD scene that holds a camera and a pages panel, and page scenes that have
// thumbnails; helpers that find the thumbnails and place the pointer on the panel.

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <vector>

#include "engine/input/PointerEventData.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "player/PagesPanelItem.h"
#include "player/PlayerServices.h"
#include "player/components/PagesPanelComponent.h"
#include "player/tree/BookData.h"
#include "tests/player/components/PageComponentFixture.h"

namespace pagespaneltest {

using ZozuVeradi::PagesPanelItem;
using ZozuVeradi::Scene;
using ZozuVeradi::Components::PagesPanelComponent;
using pagetest::NodeTable;
using pagetest::SceneTable;
using pagetest::Table;

constexpr int kHud = 1;
constexpr int kPanelNode = 50;
constexpr int kCameraNode = 60;

// A scene switch that records where it is sent and finishes at once.
class RecordingSwitch : public Engine::Behaviour, public ZozuVeradi::ISceneSwitch {
public:
    void Initialize() override {}
    void Switch(Scene*, Scene* to, Direction, std::function<void()> onMiddle, std::function<void()> onComplete) override {
        targets.push_back(to ? to->id : -1);
        if (onMiddle) onMiddle();
        if (onComplete) onComplete();
    }
    std::vector<int> targets;
};

// A page scene with a thumbnail; `filter` as the book writes it.
inline Value Page(int id, const char* filter = "ALL", bool thumbnail = true, const char* type = "read_page") {
    Value m = SceneTable(id, type, {});
    m.AsMap()->Set("has_thumbnail", thumbnail);
    m.AsMap()->Set("filter", filter);
    return m;
}

class PagesPanelTest : public pagetest::PageComponentTest {
protected:
    void SetUp() override {
        PageComponentTest::SetUp();
        Engine::Screen::SetResolution(1000, 500);
        recorder = playerObject->AddComponent<RecordingSwitch>();
        player->sceneSwitch = recorder;
    }

    // The HUD scene (with a camera unless told otherwise) and the given pages; shows the HUD
    // and then the first page.
    void BuildBook(std::vector<Value> pages, Value panelTable, bool withCamera = true,
                   Engine::Vector3 panelAt = Engine::Vector3(0, 0, 0)) {
        Value hudNodes = Value::NewList();
        if (withCamera)
            hudNodes.AsList()->push_back(NodeTable(kCameraNode, Table({"camera", Table({})}),
                                                   {"position", Engine::Vector3(0, 0, -20)}));
        hudNodes.AsList()->push_back(
            NodeTable(kPanelNode, Table({"pages_panel", panelTable}), {"render_order", 2, "position", panelAt}));
        Value hud = Value::Map({"id", kHud, "type", "hud", "nodes", hudNodes});
        Value scenes = Value::NewList();
        scenes.AsList()->push_back(hud);
        for (const Value& p : pages) scenes.AsList()->push_back(p);
        Value book = Value::Map({"uuid", "book-1", "scenes", scenes});
        project = player->CreateChild<ZozuVeradi::Project>(book.AsMap());
        player->project = project;
        Show(project->GetScene(kHud));
        if (pages.size() > 0) Show(project->GetScene(ZozuVeradi::BookData::Int(pages.front().AsMap(), "id", 0)));
        Frame();
    }

    static Value Strip(Engine::Vector2 size, Engine::Vector2 step) { return Table({"size", size, "step", step}); }

    PagesPanelComponent* Panel() const { return project->GetNode(kPanelNode)->Get<PagesPanelComponent>(); }

    PagesPanelItem* ItemOf(int sceneId) const {
        for (const auto& r : Panel()->items)
            if (r && r->sceneId == sceneId) return r.Get();
        return nullptr;
    }

    std::vector<int> ShownIds() const {
        std::vector<int> out;
        for (const auto& r : Panel()->items)
            if (r && r->gameObject()->activeSelf()) out.push_back(r->sceneId);
        return out;
    }

    Engine::Camera* HudCamera() const {
        Scene* hud = project->GetScene(kHud);
        return hud && hud->sceneCamera ? hud->sceneCamera->RenderCamera() : nullptr;
    }

    // The screen pixel over a point of the panel's local space.
    Engine::Vector2 ScreenAt(float localX, float localY) const {
        const Engine::Vector3 world = Panel()->transform()->TransformPoint(Engine::Vector3(localX, localY, 0));
        const Engine::Vector3 s = HudCamera()->WorldToScreenPoint(world);
        return {s.x, s.y};
    }

    float ScrollerX() const { return Panel()->scroller->localPosition().x; }
    float ScrollerY() const { return Panel()->scroller->localPosition().y; }

    RecordingSwitch* recorder = nullptr;
};

}  // namespace pagespaneltest
