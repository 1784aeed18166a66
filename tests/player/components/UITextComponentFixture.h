/*
 * Builds small scene2d pages out of value tables and gives tests the handles to inspect and drive
 * them. SetUp puts a font manager in place, Page wraps the given nodes in a scene with a camera
 * and shows it, and TextOf then finds a text by its node id. Once a page is shown, other helpers
 * measure the text's mesh, turn its position into screen coordinates for pointer events and step
 * frames.
 */
#pragma once
// A page with a camera and UI texts on a headless app, shared by the UI text tests.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Transform.h"
#include "engine/input/PointerEventData.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture2D.h"
#include "engine/text/Font.h"
#include "engine/text/TextGenerator.h"
#include "player/assets/FontManager.h"
#include "player/assets/FontUpdateTracker.h"
#include "player/PhysicsRaycaster2D.h"
#include "player/components/UITextComponent.h"
#include "engine/render/RenderSystem.h"
#include "tests/engine/render/RenderTestUtil.h"
#include "tests/player/components/PageComponentFixture.h"

using namespace pagetest;
using Engine::Vector2;
using Engine::Vector3;
using Engine::Vector4;
using ZozuVeradi::Components::IScrollThumb;
using ZozuVeradi::Components::UITextComponent;

namespace uitexttest {

inline const char* kLongText =
    "Once upon a time a little crab lived in a shell by the sea. Every morning it walked along "
    "the sand to watch the gulls, and every evening it counted the stars above the waves until "
    "it fell asleep. One windy day a kite came down on the beach and the crab wondered where it "
    "had come from, so it set off to find the child who had lost it.";

// A scroll thumb stand-in: records the positions it is given.
class FakeThumb : public Engine::Behaviour, public IScrollThumb {
public:
    // Values stay in call order, so the last entry is the latest progress and the size is the
    // number of updates.
    void SetProgress(float value) override { values.push_back(value); }
    Engine::GameObject* ThumbObject() const override { return gameObject(); }
    ZozuVeradi::Node* TrackNode() const override { return track; }
    std::vector<float> values;
    // Null until a test sets it; TrackNode hands it out as it stands.
    ZozuVeradi::Node* track = nullptr;
};

inline Value CameraNode(int id) { return NodeTable(id, Table({"camera", Value::Map({})})); }

// The text list holds keys and values in turn, as in {"content", "Hi", "font_size", 30}; extra
// takes fields of the node itself, such as position.
inline Value TextNode(int id, std::initializer_list<Value> text, std::initializer_list<Value> extra = {}) {
    return NodeTable(id, Table({"ui_text", Value::Map(text)}), extra);
}

inline Engine::Color32 Px(const std::shared_ptr<Engine::Texture2D>& t, int x, int y) {
    return Engine::Color32(t->GetPixel(x, y));
}

// Starts inverted so that the first vertex sets both ends. With no vertices xMin stays above xMax.
struct Extent {
    float xMin = 1e9f, xMax = -1e9f, yMin = 1e9f, yMax = -1e9f;
};

class UITextComponentTest : public PageComponentTest {
protected:
    void SetUp() override {
        PageComponentTest::SetUp();
        fontObject = Engine::GameObject::Create("fonts");
        fontManager = fontObject->AddComponent<FontManager>();
        fontManager->font = Engine::Font::Default();
        ASSERT_TRUE(fontManager->font);
    }

    // One page with a camera (node 10) and the given nodes, shown.
    Scene* Page(std::initializer_list<Value> nodes) {
        // The camera takes id 10, so the given nodes need other ids.
        std::vector<Value> all{CameraNode(10)};
        all.insert(all.end(), nodes.begin(), nodes.end());
        Value list = Value::List({});
        for (const Value& v : all) list.AsList()->push_back(v);
        Value scene = Value::Map({"id", 1, "type", "scene2d", "nodes", list});
        Build({scene});
        // Null when the build yields no scene; nothing is shown then.
        Scene* s = project->scenes.empty() ? nullptr : project->scenes[0].Get();
        if (s) Show(s);
        return s;
    }

    // Null also when the node's mesh component is of another type, so tests check the result
    // before using it.
    UITextComponent* TextOf(int id) const { return dynamic_cast<UITextComponent*>(MeshOf(id)); }

    static int GlyphVertexCount(const UITextComponent* t) {
        return t->mesh->vertexCount() - UITextComponent::kBackgroundVertices;
    }

    // Reading from index 0 up to the glyph count relies on the background vertices being last in
    // the mesh.
    static Extent GlyphExtent(const UITextComponent* t) {
        Extent e;
        const auto& v = t->mesh->vertices();
        for (int i = 0; i < GlyphVertexCount(t); ++i) {
            e.xMin = std::min(e.xMin, v[i].x);
            e.xMax = std::max(e.xMax, v[i].x);
            e.yMin = std::min(e.yMin, v[i].y);
            e.yMax = std::max(e.yMax, v[i].y);
        }
        return e;
    }

    Engine::PointerEventData Pointer(const Vector2& screen) {
        Engine::PointerEventData e;
        e.position = screen;
        return e;
    }

    // Needs a shown page with camera node 10, and gives the point of the text's origin, not of its
    // glyphs.
    Vector2 ScreenOf(UITextComponent* t) {
        Engine::Camera* cam = CameraOf(10)->RenderCamera();
        const Vector3 s = cam->WorldToScreenPoint(t->transform()->position());
        return {s.x, s.y};
    }

    void Frames(int n, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < n; ++i) Frame(dt);
    }

    Engine::GameObject* fontObject = nullptr;
    FontManager* fontManager = nullptr;
};

}  // namespace uitexttest
