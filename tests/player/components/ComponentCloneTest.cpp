// Every registered component kind, copied through an "original" entry: the copy holds the same
// settings as the component it copies and behaves the same on a small page.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/input/PointerEventData.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Shader.h"
#include "engine/text/Font.h"
#include "player/assets/FontManager.h"
#include "player/components/AudioComponent.h"
#include "player/components/BaseComponent.h"
#include "player/components/ButtonComponent.h"
#include "player/components/AnchorComponent.h"
#include "player/components/CameraComponent.h"
#include "player/components/FrameAnimationComponent.h"
#include "player/components/EngineObjectComponent.h"
#include "player/components/EngineObjectTemplates.h"
#include "player/components/GlowMeshComponent.h"
#include "player/components/MaskComponent.h"
#include "player/components/ComponentTypes.h"
#include "player/components/KaraokeComponent.h"
#include "player/components/MeshComponent.h"
#include "player/components/PlaceholderComponent.h"
#include "player/components/ScrollButtonComponent.h"
#include "player/components/ScrollComponent.h"
#include "player/components/SplineComponent.h"
#include "player/components/ParticlesComponent.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemRenderer.h"
#include "player/components/TapZoneComponent.h"
#include "player/components/TimelineComponent.h"
#include "player/components/PagesPanelComponent.h"
#include "player/components/UITextComponent.h"
#include "player/tree/ComponentFactory.h"
#include "player/RenderOrderManager.h"
#include "tests/player/components/NarrationFixture.h"

using namespace narration;
using Engine::Vector2;
using Engine::Vector3;
using ZozuVeradi::ComponentFactory;
using ZozuVeradi::Components::AudioComponent;
using ZozuVeradi::Components::BaseComponent;
using ZozuVeradi::Components::ButtonComponent;
using ZozuVeradi::Components::AnchorComponent;
using ZozuVeradi::Components::CameraComponent;
using ZozuVeradi::Components::FrameAnimationComponent;
using ZozuVeradi::Components::KaraokeComponent;
using ZozuVeradi::Components::MeshComponent;
using ZozuVeradi::Components::PlaceholderComponent;
using ZozuVeradi::Components::ScrollButtonComponent;
using ZozuVeradi::Components::ScrollComponent;
using ZozuVeradi::Components::TapZoneComponent;
using ZozuVeradi::Components::TimelineComponent;
using ZozuVeradi::Components::UITextComponent;

namespace {

// Runs one parameterised test per registered component kind, plus three plain tests about copying.
// A table keyed by kind name holds a component's settings, a variant, the components placed before
// it, a function that works the component and the words that function should return. The
// parameterised test builds and shows a page with the original and the variant, adds the copy to
// the live page, compares settings both ways, then runs the same function on original and copy.
// Both runs share one page and one engine state, so a function has to put back what it changes.
// Kinds without a table row have to be placeholders, and are checked through the log instead.
constexpr float kChimeSeconds = 0.5f;
// The component under test sits on node 10, its copy on node 20; node 11 holds the same kind
// made from a table with one setting changed.
constexpr int kOriginalNode = 10;
// The parameterised test puts a node here only when the case has a variant table, so look it up
// only under the same condition.
constexpr int kOtherNode = 11;
constexpr int kCopyNode = 20;

// Declared ahead because the two types need one another: Case names the fixture in the signature
// of its function, and the fixture has a helper that takes a Case.
class ComponentCloneTest;

// One row of the table. The same data serves the original, the variant and the copy's neighbours,
// so a row describes a whole node and not just the component under test.
struct Case {
    // The component's table, and the same with one setting changed (empty: the kind has no
    // settings to change).
    Value data;
    // The check is for a null Value, not for an empty table. With null, neither the variant node
    // nor the two "settings differ" checks happen; an empty table would still put a variant on the
    // page.
    Value otherData;
    // Components put on the node before the one under test.
    std::vector<std::pair<const char*, Value>> before;
    // What the component does on the page, in words; run on the original and on its copy.
    std::function<std::string(ComponentCloneTest&, BaseComponent&)> run;
    // Fixed words, compared with the original's run. Comparing copy with original alone would let
    // both go wrong in the same way unnoticed.
    std::string expected;
};

// These three wrap packed arrays of one element type, as opposed to Value::List, whose items are
// Values of their own. Look uses both: its indices are a list that holds one packed int array.
Value Vec3s(std::vector<Vector3> v) { return Value::TypedArray(std::move(v)); }
Value Vec2s(std::vector<Vector2> v) { return Value::TypedArray(std::move(v)); }
Value Ints(std::vector<int32_t> v) { return Value::TypedArray(std::move(v)); }

// A square of side `size` with one pool material.
Value Look(float size, const std::string& key) {
    const float h = size / 2;
    // The corners run from lower left, counter-clockwise, and the two triangles 0-1-2 and 0-2-3
    // share the diagonal. Size 8 gives h = 4, so x runs from -4 to 4 and the bounds are 8 wide,
    // which is how several cases tell one look from another. One index array goes with one
    // material.
    return Table({"vertices", Vec3s({{-h, -h, 0}, {h, -h, 0}, {h, h, 0}, {-h, h, 0}}), "uv0",
                  Vec2s({{0, 0}, {1, 0}, {1, 1}, {0, 1}}), "indices", Value::List({Ints({0, 1, 2, 0, 2, 3})}),
                  "materials", Value::List({Table({"key", key})})});
}

// Takes keys and values in turn and sets them on the table it was given, then returns that table.
// The callers pass a freshly made Look, so no other case sees the added entries.
Value WithEntries(Value table, std::initializer_list<Value> extra) {
    const ValueList items(extra);
    // Testing i + 1 against the size keeps an empty list from wrapping below zero and leaves a
    // last key without a value unread. With {"opacity", 0.5f} the body runs once, for i = 0.
    for (std::size_t i = 0; i + 1 < items.size(); i += 2) table.AsMap()->Set(items[i], items[i + 1]);
    return table;
}

// Two decimals hide small float differences, so results can be compared as text. A tiny negative
// value still prints as -0.00 and would not match an expected 0.00.
std::string Fixed(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

// The mesh as a reader sees it: its size, alpha, render order, materials and whether it draws.
// (The renderer's sorting order is the render-order manager's, by the node's place on the page.)
std::string MeshWords(const MeshComponent& m) {
    const Engine::MeshRenderer* r = m.meshRenderer.Get();
    // A component without a mesh reads as -1 vertices, which no real mesh can give, so the failure
    // shows in the text instead of ending in a null access.
    std::string out = "verts " + std::to_string(m.mesh ? m.mesh->vertexCount() : -1);
    // Alpha is a whole number up to 255. An opacity of 0.5 is expected as 127, not 128, since 0.5
    // * 255 = 127.5 loses its fraction.
    out += " alpha " + std::to_string(m.color.a);
    out += " order " + std::to_string(m.renderOrder);
    out += " materials " + std::to_string(m.materials.size());
    // A component with no renderer and one whose renderer is switched off both read as 0 here.
    // Cases where the difference matters test the renderer pointer itself.
    out += " drawn " + std::to_string(r && r->enabled());
    return out;
}

// The using lines make these base members public, because the functions in the case table are
// plain lambdas outside the class and reach the page, the clock and the player setup through a
// fixture reference.
class ComponentCloneTest : public NarrationTest, public ::testing::WithParamInterface<std::string> {
public:
    using NarrationTest::NodeOf;
    using NarrationTest::player;
    using NarrationTest::Step;

    void SetUp() override {
        NarrationTest::SetUp();
        // The font manager and its font are in place before a test body builds a page, so text
        // components find them when they are made.
        fonts = Engine::GameObject::Create("FontManager")->AddComponent<::FontManager>();
        fonts->font = Engine::Font::Default();
    }

    // The component of the kind under test: the last one made on the node.
    static BaseComponent* Last(Node* n) {
        // Relies on Components() entering the kind under test last. A null node or one without
        // components gives null, and callers assert on the result before using it.
        return n && !n->components.empty() ? n->components.back().Get() : nullptr;
    }

    // Builds the component map of one node. Entry order matters: the components from `before` go
    // in first so the tested one finds them on its node, and the tested kind goes in last so that
    // Last() returns it. For the copy, only the tested kind gets an "original" entry; its
    // neighbours are built from their plain tables again.
    static Value Components(const Case& c, const std::string& kind, const Value& table) {
        Value components = Value::NewMap();
        for (const auto& [name, value] : c.before) components.AsMap()->Set(Value(name), value);
        components.AsMap()->Set(Value(kind), table);
        return components;
    }

    ::FontManager* fonts = nullptr;
};

// The table: every real class of the component library. Kinds without a class stand in through
// the placeholder.
const std::map<std::string, Case>& Cases() {
    // Built once, on the first call, and kept until the program ends, so a reference to a case
    // stays valid for the whole of a test.
    static const std::map<std::string, Case> cases = [] {
        std::map<std::string, Case> c;
        c["mesh"] = Case{WithEntries(Look(2, "page-a"), {"opacity", 0.5f}),
                         WithEntries(Look(2, "page-a"), {"opacity", 0.25f}),
                         {},
                         [](ComponentCloneTest&, BaseComponent& b) {
                             auto& m = static_cast<MeshComponent&>(b);
                             std::string out = MeshWords(m);
                             // Hides the mesh to see the renderer go off, then shows it again, so
                             // the component is left as it was found.
                             m.SetVisible(false);
                             out += " hidden " + std::to_string(!m.meshRenderer->enabled());
                             m.SetVisible(true);
                             return out;
                         },
                         "verts 4 alpha 127 order 3 materials 1 drawn 1 hidden 1"};
        // The two looks differ in width, 8 against 6, so the width of the mesh on display tells
        // which one is in use. The variant changes only ui_type, which the run does not look at;
        // that difference has to be caught by SameSettings.
        c["button"] = Case{Table({"ui_type", "NONE", "normal", Look(8, "button-up"), "active", Look(6, "button-down")}),
                           Table({"ui_type", "NEXT", "normal", Look(8, "button-up"), "active", Look(6, "button-down")}),
                           {},
                           [](ComponentCloneTest&, BaseComponent& b) {
                               auto& button = static_cast<ButtonComponent&>(b);
                               Engine::PointerEventData e;
                               std::string out = MeshWords(button);
                               button.OnPointerDown(e);
                               // Reads the mesh from the filter, which is what gets drawn, and not
                               // from the button's own field. No filter or no mesh reads as -1.00.
                               const Engine::Mesh* shown = button.meshFilter ? button.meshFilter->sharedMesh().get() : nullptr;
                               out += " pressed " + std::to_string(button.Active()) + " look " +
                                      Fixed(shown ? shown->bounds().size().x : -1.0f);
                               button.OnPointerUp(e);
                               // Fetched again after the release because the button swaps meshes.
                               // The earlier pointer would still give the pressed look, 6.00
                               // instead of 8.00.
                               shown = button.meshFilter ? button.meshFilter->sharedMesh().get() : nullptr;
                               out += " released " + std::to_string(button.Active()) + " look " +
                                      Fixed(shown ? shown->bounds().size().x : -1.0f);
                               return out;
                           },
                           "verts 4 alpha 255 order 3 materials 1 drawn 1 pressed 1 look 6.00 released 0 look 8.00"};
        c["ui_text"] = Case{Table({"content", Table({"default", "Once upon a time"}), "size", Vector2(300, 80),
                                   "font_size", 20, "has_background", true}),
                            Table({"content", "The end", "size", Vector2(300, 80), "font_size", 20}),
                            {},
                            [](ComponentCloneTest&, BaseComponent& b) {
                                auto& t = static_cast<UITextComponent&>(b);
                                // Takes the panel's vertices off the total, then counts four to a
                                // letter: the 13 letters of "Once upon a time" make 52 vertices,
                                // and the three spaces add none. The table that is run asks for a
                                // background; the variant without one is only compared, not run.
                                const int glyphs = t.mesh ? (t.mesh->vertexCount() - UITextComponent::kBackgroundVertices) / 4 : -1;
                                return t.text + " | glyphs " + std::to_string(glyphs) + " size " +
                                       std::to_string(t.fontSize) + " panel " +
                                       std::to_string(t.mesh ? t.mesh->GetTriangles(0).size() : 0);
                            },
                            // 13 letters; 9 panel quads of two triangles.
                            "Once upon a time | glyphs 13 size 28 panel 54"};
        // An empty table is valid data for a kind without settings, while the null variant below
        // turns off the difference checks.
        c["tapzone"] = Case{Table({}),
                            Value(),
                            {},
                            [](ComponentCloneTest&, BaseComponent& b) {
                                auto& z = static_cast<TapZoneComponent&>(b);
                                Engine::MeshCollider* collider = z.GetCollider();
                                std::string out = "idle " + std::to_string(collider && !collider->enabled());
                                // The collider is expected off until something listens. A count of
                                // 1 switches it on, and going back to 0 afterwards leaves the zone
                                // idle again.
                                z.SetColliderReferenceCount(1);
                                out += " listened " + std::to_string(collider && collider->enabled());
                                out += " drawn " + std::to_string(static_cast<bool>(z.meshRenderer));
                                z.SetColliderReferenceCount(0);
                                return out;
                            },
                            "idle 1 listened 1 drawn 0"};
        c["pages_panel"] = Case{Table({"size", Vector2(4, 3), "step", Vector2(1, 0.5f)}),
                                Table({"size", Vector2(4, 3), "step", Vector2(0, -2)}),
                                {},
                                [](ComponentCloneTest&, BaseComponent& b) {
                                    auto& p = static_cast<ZozuVeradi::Components::PagesPanelComponent&>(b);
                                    Engine::MeshCollider* collider = p.GetCollider();
                                    // Step and start are the component's own fields, not an echo
                                    // of the table: a step entry of (1, 0.5) is expected to end up
                                    // as 5.00 0.00, with a start of 3.00 0.00. The copy therefore
                                    // has to arrive at the same worked-out values, not merely hold
                                    // the same entries.
                                    return "horizontal " + std::to_string(p.horizontal) + " step " + Fixed(p.step.x) +
                                           " " + Fixed(p.step.y) + " start " + Fixed(p.start.x) + " " +
                                           Fixed(p.start.y) + " scroller " + std::to_string(static_cast<bool>(p.scroller)) +
                                           " touchable " + std::to_string(collider && collider->enabled()) + " drawn " +
                                           std::to_string(static_cast<bool>(p.meshRenderer));
                                },
                                "horizontal 1 step 5.00 0.00 start 3.00 0.00 scroller 1 touchable 1 drawn 0"};
        c["camera"] = Case{Table({"zoom", 2.0f, "background", Engine::Color32(10, 20, 30, 40)}),
                           Table({"zoom", 3.0f, "background", Engine::Color32(10, 20, 30, 40)}),
                           {},
                           [](ComponentCloneTest&, BaseComponent& b) {
                               auto& cam = static_cast<CameraComponent&>(b);
                               Engine::Camera* render = cam.RenderCamera();
                               // Gives a text that cannot match the expected one, so the test
                               // fails readably and does not use a null camera. It is spelled as
                               // std::string because a lambda without a stated return type needs
                               // the same type from every return.
                               if (!render) return std::string("no camera");
                               const Engine::Color bg = render->backgroundColor();
                               // Red 10 of 255 prints as 0.04. Alpha is expected as 1.00 although
                               // the table says 40, which would print as 0.16: the camera's
                               // background is to be opaque whatever the entry holds.
                               return "ortho " + std::to_string(render->orthographic()) + " zoom " + Fixed(cam.Zoom()) +
                                      " background " + Fixed(bg.r) + " " + Fixed(bg.a) + " landscape " +
                                      std::to_string(cam.screenOrientation ==
                                                     CameraComponent::ScreenOrientation::Landscape);
                           },
                           "ortho 1 zoom 2.00 background 0.04 1.00 landscape 1"};
        c["audio"] = Case{Table({"key", "chime", "volume", 0.5f}),
                          Table({"key", "chime", "volume", 0.25f}),
                          {},
                          [](ComponentCloneTest& t, BaseComponent& b) {
                              auto& a = static_cast<AudioComponent&>(b);
                              Engine::AudioSource* source = a.audioSource.Get();
                              if (!source) return std::string("no source");
                              a.Play(false);
                              // Six steps are well short of the half-second clip, so the sound has
                              // to be still playing when it is read.
                              t.Step(6);
                              std::string out = "clip " + Fixed(source->clip() ? source->clip()->length() : 0.0f) +
                                                " playing " + std::to_string(a.IsPlaying()) + " volume " +
                                                Fixed(source->volume()) + " mixed " +
                                                std::to_string(source->outputAudioMixerGroup() == t.player->setup.sceneAudioGroup);
                              // Stops the sound once the words are taken, so the original is
                              // silent when the copy's turn comes.
                              a.Stop();
                              return out;
                          },
                          "clip 0.50 playing 1 volume 0.50 mixed 1"};
        // The words follow the sound of an audio component on the same node, hence the entry
        // placed before this one. Both words end by 0.3 s, inside the half-second clip.
        c["karaoke"] = Case{Table({"timings", Value::List({Table({"from", 0.0f, "to", 0.1f}), Table({"from", 0.1f, "to", 0.3f})})}),
                            Table({"timings", Value::List({Table({"from", 0.0f, "to", 0.2f})})}),
                            {{"audio", Table({"key", "chime"})}},
                            [](ComponentCloneTest& t, BaseComponent& b) {
                                auto& k = static_cast<KaraokeComponent&>(b);
                                auto* sound = k.node->Get<AudioComponent>();
                                if (!sound) return std::string("no sound");
                                sound->Play(false);
                                // About 0.15 s in: the second word.
                                t.Step(9);
                                // Indexes count from zero, so 1 is the second word, which spans
                                // 0.1 to 0.3 s. With no current word the text says -1.
                                std::string out = "words " + std::to_string(k.items.size()) + " current " +
                                                  std::to_string(k.currentItem ? k.currentItem->index : -1);
                                sound->Stop();
                                // One more frame after the stop lets the component see that its
                                // sound has ended before the function returns.
                                t.Step();
                                return out;
                            },
                            "words 2 current 1"};
        // Frames are 2, 4 and 6 wide, so the mesh width names the frame. Frame numbers count from
        // zero: default_frame 1 is the second frame, width 4.
        c["frame_animation"] = Case{Table({"frames", Value::List({Look(2, "frame-a"), Look(4, "frame-b"), Look(6, "frame-c")}),
                                           "default_frame", 1}),
                                    Table({"frames", Value::List({Look(2, "frame-a"), Look(4, "frame-b"), Look(6, "frame-c")}),
                                           "default_frame", 0}),
                                    {},
                                    [](ComponentCloneTest&, BaseComponent& b) {
                                        auto& f = static_cast<FrameAnimationComponent&>(b);
                                        // Reads the mesh afresh on each call, because stepping to
                                        // another frame changes which mesh the component holds.
                                        const auto size = [&f] { return Fixed(f.mesh ? f.mesh->bounds().size().x : -1.0f); };
                                        std::string out = "frames " + std::to_string(f.TotalFrames()) + " shown " +
                                                          std::to_string(f.CurrentFrame()) + " size " + size();
                                        f.SetCurrentFrame(2);
                                        out += " stepped " + size() + " " + MeshWords(f);
                                        f.SetColliderReferenceCount(1);
                                        // The expected 12 is a number of indices, that is four
                                        // triangles, twice the 6 indices of one Look square. The
                                        // mesh is read while the reference count is 1 and released
                                        // again on the next line.
                                        out += " collider " + std::to_string(f.colliderMesh ? f.colliderMesh->GetTriangles(0).size() : 0);
                                        f.SetColliderReferenceCount(0);
                                        return out;
                                    },
                                    "frames 3 shown 1 size 4.00 stepped 6.00 verts 4 alpha 255 order 3 materials 1 drawn 1 "
                                    "collider 12"};
        // Moves its own node: x from 0 to 8 over a second.
        auto keys = [](float end) {
            // The track is keyed by node id, and that id is the original's in every table made
            // here. The variant on node 11 and the copy on node 20 therefore drive node 10 as
            // well, not the node they sit on. A key holds the ease name, then the time, then the
            // value.
            return Table({"timeline", Value::Map({kOriginalNode, Table({"position.x", Value::List({
                                                  Value::List({"Power0.easeNone", 0.0f, 0.0f}),
                                                  Value::List({"Power0.easeNone", 1.0f, end})})})})});
        };
        c["timeline"] = Case{keys(8.0f),
                             keys(6.0f),
                             {},
                             [](ComponentCloneTest& t, BaseComponent& b) {
                                 auto& line = static_cast<TimelineComponent&>(b);
                                 Node* moved = t.NodeOf(kOriginalNode);
                                 line.SetTime(0.5f);
                                 // Linear from 0 to 8 over one second gives 4 at 0.5. The position
                                 // is read before the node is put back at the origin; without that
                                 // reset the copy could do nothing and still read the 4 its
                                 // original left behind.
                                 const float x = moved->transform()->localPosition().x;
                                 moved->transform()->SetLocalPosition(Vector3(0, 0, 0));
                                 return "tracks " + std::to_string(line.timelines.size()) + " total " +
                                        Fixed(line.TotalTime()) + " x " + Fixed(x);
                             },
                             "tracks 1 total 1.00 x 4.00"};
        c["anchor"] = Case{Table({"side", "left", "zoom", 1.0f}),
                           Table({"side", "left", "zoom", 2.0f}),
                           {},
                           [](ComponentCloneTest&, BaseComponent& b) {
                               auto& a = static_cast<AnchorComponent&>(b);
                               // 4:3 in landscape: 26 * (1 - 0.75) to the right of the data position.
                               Engine::Screen::SetResolution(1024, 768);
                               // Called after the resolution is set, since the shift follows the
                               // screen's shape: 768 / 1024 = 0.75, so 26 * 0.25 = 6.50. The
                               // resolution is global to the engine and each run sets it for
                               // itself.
                               a.UpdatePosition(AnchorComponent::ScreenOrientation::Landscape);
                               const Vector3 p = a.transform()->position();
                               return a.side + " zoom " + Fixed(a.zoom) + " safe " + std::to_string(a.safeAreaEnabled) +
                                      " at " + Fixed(p.x) + " " + Fixed(p.y);
                           },
                           "left zoom 1.00 safe 0 at 6.50 0.00"};
        c["scroll"] = Case{Table({"type", "UIScroll", "width", 4.0f, "height", 2.0f, "height_scale", 3.0f}),
                           Table({"type", "UIScroll", "width", 4.0f, "height", 2.0f, "height_scale", 2.0f}),
                           {},
                           [](ComponentCloneTest&, BaseComponent& b) {
                               auto& s = static_cast<ScrollComponent&>(b);
                               // Height 2 with a scale of 3 makes a mesh 6 tall, which leaves 6 -
                               // 2 = 4 to scroll, or -2 to 2 around the middle. Progress 0.75 then
                               // lands at -2 + 0.75 * 4 = 1.00, the offset read back from the
                               // material.
                               s.SetProgress(0.75f);
                               const auto& copies = s.MaterialsClone();
                               const auto* box = s.boxCollider.Get();
                               std::string out = MeshWords(s) + " tall " +
                                                 Fixed(s.mesh ? s.mesh->bounds().size().y : -1.0f) + " range " +
                                                 Fixed(s.minValue) + " " + Fixed(s.maxValue) + " offset " +
                                                 Fixed(copies.empty() ? -99.0f : copies[0]->GetFloat("_Scroll")) +
                                                 " box " + std::to_string(box && box->enabled());
                               s.SetProgress(0.0f);
                               return out;
                           },
                           "verts 4 alpha 255 order 3 materials 1 drawn 1 tall 6.00 range -2.00 2.00 offset 1.00 box 1"};
        // The scroll entry placed before supplies the mesh and collider that the button uses.
        // There is nothing on the page for the button to drive, so the case covers a button left
        // on its own.
        c["scroll_button"] = Case{Table({}),
                                  Value(),
                                  {{"scroll", Table({"type", "UIScrollButton", "width", 1.0f, "height", 1.0f})}},
                                  [](ComponentCloneTest&, BaseComponent& b) {
                                      auto& t = static_cast<ScrollButtonComponent&>(b);
                                      const Vector3 before = t.transform()->localPosition();
                                      // With no track node, a new progress value has nowhere to
                                      // move the button, and its position has to stay exactly as
                                      // saved above.
                                      t.SetProgress(0.5f);
                                      auto* look = t.node->Get<MeshComponent>();
                                      Engine::MeshCollider* collider = look ? look->GetCollider() : nullptr;
                                      return "track " + std::to_string(static_cast<bool>(t.TrackNode())) + " driven " +
                                             std::to_string(t.parentScroll || t.textComponent) + " touchable " +
                                             std::to_string(collider && collider->enabled()) + " stays " +
                                             std::to_string(t.transform()->localPosition() == before);
                                  },
                                  "track 0 driven 0 touchable 1 stays 1"};
        c["glow_mesh"] = Case{WithEntries(Look(2, "page-a"), {"opacity", 0.5f}),
                              WithEntries(Look(2, "page-a"), {"opacity", 0.25f}),
                              {},
                              [](ComponentCloneTest&, BaseComponent& b) {
                                  auto& g = static_cast<ZozuVeradi::Components::GlowMeshComponent&>(b);
                                  std::string out = MeshWords(g);
                                  // Mixing nullptr with a material handle makes the expression a
                                  // temporary of the handle type. Binding it to a const reference
                                  // keeps that temporary alive to the end of the function.
                                  const auto& m = g.materials.empty() ? nullptr : g.materials[0];
                                  out += " shader " + std::string(m && m->shader() ? m->shader()->name() : "none");
                                  out += " parked " + Fixed(m ? m->GetFloat("_Size") : -1.0f);
                                  return out;
                              },
                              "verts 4 alpha 127 order 3 materials 1 drawn 1 shader ZozuVeradi/Glow parked 100.00"};
        // Looks only at the mesh side of the kind; playback takes no part in the comparison.
        c["video"] = Case{WithEntries(Look(2, "page-a"), {"opacity", 0.5f}),
                          WithEntries(Look(2, "page-a"), {"opacity", 0.25f}),
                          {},
                          [](ComponentCloneTest&, BaseComponent& b) { return MeshWords(static_cast<MeshComponent&>(b)); },
                          "verts 4 alpha 127 order 3 materials 1 drawn 1"};
        c["mask"] = Case{Table({"size", Vector2(4, 2)}),
                         Table({"size", Vector2(2, 2)}),
                         {},
                         [](ComponentCloneTest&, BaseComponent& b) {
                             // The rectangle comes as lower-left corner, then upper-right, centred
                             // on the node: size 4 by 2 gives -2 -1 and 2 1.
                             const Engine::Vector4 r = static_cast<ZozuVeradi::Components::MaskComponent&>(b).ComputeRect();
                             return "rect " + Fixed(r.x) + " " + Fixed(r.y) + " " + Fixed(r.z) + " " + Fixed(r.w);
                         },
                         "rect -2.00 -1.00 2.00 1.00"};
        c["engine_object"] = Case{Table({"path", ZozuVeradi::Components::EngineObjectTemplates::kSparkle}),
                                  Table({"path", "Elsewhere"}),
                                  {},
                                  [](ComponentCloneTest&, BaseComponent& b) {
                                      auto& e = static_cast<ZozuVeradi::Components::EngineObjectComponent&>(b);
                                      Engine::GameObject* copy = e.Instance();
                                      auto* marker = copy ? copy->GetComponent<ZozuVeradi::Components::LayeredEngineObject>() : nullptr;
                                      // The context holds the render order through a more general
                                      // type, so the cast finds out whether it is the manager that
                                      // can answer. If it is not, the text says ordered 0 and the
                                      // case fails without a null access.
                                      auto* orders = dynamic_cast<ZozuVeradi::RenderOrderManager*>(e.context->renderOrder.Get());
                                      return "placed " + std::to_string(copy != nullptr) + " under host " +
                                             std::to_string(copy && copy->transform()->parent() == e.transform()) +
                                             " layers " + std::to_string(marker ? marker->layers.size() : 0) +
                                             " drawn " + std::to_string(static_cast<bool>(e.meshRenderer)) +
                                             " ordered " + std::to_string(orders && orders->IsRegistered(&e));
                                  },
                                  "placed 1 under host 1 layers 2 drawn 0 ordered 1"};
        c["spline"] = Case{Table({"points", Vec3s({Vector3(0, 0, 0), Vector3(10, 0, 0)}), "smooth", 2}),
                           Table({"points", Vec3s({Vector3(0, 0, 0), Vector3(10, 0, 0)}), "smooth", 3}),
                           {},
                           [](ComponentCloneTest&, BaseComponent& b) {
                               auto& s = static_cast<ZozuVeradi::Components::SplineComponent&>(b);
                               // The copy builds its own samples from the settings it took.
                               const Vector3 mid = s.points.size() > 2 ? s.points[2] : Vector3(-1, -1, -1);
                               // Two points with smooth 2 are expected to give five samples, the
                               // third halfway at x = 5. LengthToIndex answers as a share of the
                               // sample count: length 5 falls on sample 2, and 2 / 5 = 0.40, not
                               // one half.
                               return "samples " + std::to_string(s.points.size()) + " total " +
                                      Fixed(s.totalLength) + " mid " + Fixed(mid.x) + " at 1/2 " +
                                      Fixed(s.LengthToIndex(5.0f));
                           },
                           "samples 5 total 10.00 mid 5.00 at 1/2 0.40"};
        c["particles"] = Case{Table({"count", 5, "shots", true, "rate", 2.0f, "life_time", Vector2(1, 1)}),
                              Table({"count", 6, "shots", true, "rate", 2.0f, "life_time", Vector2(1, 1)}),
                              {},
                              [](ComponentCloneTest& t, BaseComponent& b) {
                                  auto& p = static_cast<ZozuVeradi::Components::ParticlesComponent&>(b);
                                  Engine::ParticleSystem* ps = p.particleSystem.Get();
                                  Engine::ParticleSystemRenderer* r = p.particleRenderer.Get();
                                  if (!ps || !r) return std::string("no particle system");
                                  p.Play(0.0f);
                                  // Particles are counted after one frame, well inside their life
                                  // of one second, so the whole shot of 5 is still there.
                                  t.Step();
                                  std::string out = "live " + std::to_string(ps->particleCount()) + " max " +
                                                    std::to_string(ps->main.maxParticles) + " materials " +
                                                    std::to_string(r->sharedMaterials().size()) + " drawn " +
                                                    std::to_string(r->enabled());
                                  p.Stop();
                                  // Clears the particles as well as stopping the emitter, so none
                                  // of them live on into later frames.
                                  ps->Clear();
                                  return out;
                              },
                              "live 5 max 10 materials 1 drawn 1"};
        return c;
    }();
    return cases;
}

// Every kind the app registers at start-up.
std::vector<std::string> AllKinds() {
    // Registration has to happen here: the test framework asks for the parameter list before a
    // fixture is set up, and the factory's list of types is what names the tests.
    ZozuVeradi::Components::ComponentTypes::RegisterAll();
    std::vector<std::string> out;
    for (const ComponentFactory::TypeInfo& t : ComponentFactory::Types()) out.emplace_back(t.typeName);
    return out;
}

// Builds original and variant with the page, then makes the copy on the page already on show, so
// the "original" entry points at a live component. Settings are compared before anything is run,
// because the run functions change state.
TEST_P(ComponentCloneTest, CopyHasTheSettingsAndDoesTheSame) {
    const std::string kind = GetParam();
    auto found = Cases().find(kind);
    const bool covered = found != Cases().end();
    // Stands in for kinds without a row. Its run function is empty, and calling an empty
    // std::function throws, so the branch for uncovered kinds has to return before the runs at the
    // end.
    static const Case placeholder{Table({"anything", 1}), Value(), {}, {}, ""};
    const Case& c = covered ? found->second : placeholder;
    // The clip is registered before the page is built, since the audio and karaoke cases name it
    // by key in their tables.
    Clips({{"chime", kChimeSeconds}});

    // The render order of 3 is what MeshWords reports as "order 3". The original, the variant and
    // the copy are given the same one, so a difference in the words comes from the component.
    std::vector<Value> nodes = {NodeTable(kOriginalNode, Components(c, kind, c.data), {"render_order", 3})};
    if (!c.otherData.IsNull())
        nodes.push_back(NodeTable(kOtherNode, Components(c, kind, c.otherData), {"render_order", 3}));
    Value list = Value::NewList();
    for (const Value& n : nodes) list.AsList()->push_back(n);
    Value scene = Value::Map({"id", 100, "type", "scene2d", "nodes", list});
    Build({scene});
    Scene* page = SceneOf(100);
    ASSERT_NE(page, nullptr);
    Show(page);

    BaseComponent* original = Last(NodeOf(kOriginalNode));
    ASSERT_NE(original, nullptr);
    if (!covered) {
        // A kind with a class of its own needs its case in the table above.
        auto* stand_in = dynamic_cast<PlaceholderComponent*>(original);
        // A newly registered kind that has a real class but no row fails here, with its name in
        // the message, instead of passing unchecked.
        ASSERT_NE(stand_in, nullptr) << kind << " has a class but no case here";
    }

    // The component's table holds nothing but "original", so any setting the copy ends up with has
    // to come from the component it names.
    Value copyTable = Components(c, kind, Table({"original", BaseComponent::OriginalValue(original)}));
    Node* copyNode = page->CreateChild<Node>(NodeTable(kCopyNode, copyTable, {"render_order", 3}).AsMap());
    ASSERT_NE(copyNode, nullptr);
    BaseComponent* copy = Last(copyNode);
    ASSERT_NE(copy, nullptr);

    const BaseComponent& originalRef = *original;
    const BaseComponent& copyRef = *copy;
    // typeid on a reference to a polymorphic object gives its actual class. Comparing the
    // pointers' types would only compare BaseComponent with itself.
    EXPECT_EQ(typeid(copyRef), typeid(originalRef));
    EXPECT_NE(copy, original);
    EXPECT_TRUE(copy->SameSettings(*original));
    // Asked both ways because each object answers with its own class's comparison; a one-sided
    // check could accept a partner that differs.
    EXPECT_TRUE(original->SameSettings(*copy));
    if (!c.otherData.IsNull()) {
        BaseComponent* other = Last(NodeOf(kOtherNode));
        ASSERT_NE(other, nullptr);
        // Guards the checks above: a comparison that says yes to everything would pass them and
        // fail here, where one setting differs.
        EXPECT_FALSE(other->SameSettings(*original));
        EXPECT_FALSE(original->SameSettings(*other));
    }

    if (!covered) {
        // The cast is sound because the dynamic_cast above has already been asserted for uncovered
        // kinds.
        const std::string said = "Not Implemented: " + static_cast<PlaceholderComponent*>(original)->className();
        // Once for the original, once for its copy.
        EXPECT_EQ(log.Count(said), 2u);
        return;
    }

    // Put both back the way a reader meets them, then run them.
    NodeOf(kOriginalNode)->Reset();
    copyNode->Reset();
    // The copy joined the page after it was shown, so visibility is worked out again for all the
    // children, and one frame then passes before either component is run.
    Node::UpdateChildrenVisibility(page);
    Step();
    const std::string byOriginal = c.run(*this, *original);
    EXPECT_EQ(byOriginal, c.expected);
    // Compared with the original's words and not with the fixed text, so if the original itself is
    // off, this line still tells whether the copy follows it.
    EXPECT_EQ(c.run(*this, *copy), byOriginal);
}

// The kind's name becomes the last part of the test name, so one kind can be picked with a filter.
// The framework accepts only letters, digits and underscores there, and the names have to be
// unique.
INSTANTIATE_TEST_SUITE_P(EveryKind, ComponentCloneTest, ::testing::ValuesIn(AllKinds()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// Fixture for the tests that take no kind as a parameter. It does not set up the font manager of
// the other fixture.
class ComponentCopyTest : public NarrationTest {};

// A copy made from a component of another class is refused and builds nothing.
TEST_F(ComponentCopyTest, CopyOfAComponentOfAnotherClassIsRefused) {
    Build({SceneTable(100, "scene2d", {NodeTable(kOriginalNode, Table({"mesh", Look(2, "page-a")}))})});
    Scene* page = SceneOf(100);
    ASSERT_NE(page, nullptr);
    BaseComponent* mesh = NodeOf(kOriginalNode)->Get<MeshComponent>();
    ASSERT_NE(mesh, nullptr);
    // ButtonComponent is itself a kind of MeshComponent, so this is the near miss: a related class
    // is not enough, the class has to be the same.
    Value table = Table({"button", Table({"original", BaseComponent::OriginalValue(mesh)})});
    Node* made = page->CreateChild<Node>(NodeTable(kCopyNode, table).AsMap());
    ASSERT_NE(made, nullptr);
    auto* button = made->Get<ButtonComponent>();
    // The refusal does not stop the node or the button from being made. The button is there, with
    // no mesh, and the log says why.
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->mesh);
    EXPECT_FALSE(button->SameSettings(*mesh));
    EXPECT_TRUE(log.Contains("\"original\" does not name a live component of the same class"));
}

// An "original" entry finds the component it was made for while that component lives; an entry
// forged with the id of a component that no entry named finds nothing.
TEST_F(ComponentCopyTest, OriginalEntriesFindOnlyTheLiveComponentTheyWereMadeFor) {
    Build({SceneTable(100, "scene2d", {NodeTable(kOriginalNode, Table({"mesh", Look(2, "page-a")})),
                                       NodeTable(kOtherNode, Table({"mesh", Look(2, "page-b")}))})});
    BaseComponent* named = NodeOf(kOriginalNode)->Get<MeshComponent>();
    BaseComponent* other = NodeOf(kOtherNode)->Get<MeshComponent>();
    ASSERT_TRUE(named && other);

    // Only `named` gets an entry in this test. Calling OriginalValue on `other` as well would make
    // its id a known one and defeat the forged check below.
    const Value original = BaseComponent::OriginalValue(named);
    EXPECT_EQ(BaseComponent::FromOriginal(original), named);
    // A second entry for the same component leads to it just as the first does.
    EXPECT_EQ(BaseComponent::FromOriginal(BaseComponent::OriginalValue(named)), named);

    // Works on a copy of the record, so the genuine entry stays intact for the check after the
    // component is destroyed.
    auto forged = std::make_shared<ValueRecord>(*original.AsRecord());
    // Counts on the first field of the record being the instance id. The id put there belongs to a
    // live component, so a null answer shows that being alive is not enough: an entry must have
    // been made for it.
    forged->fields[0].second = Value(static_cast<int32_t>(other->GetInstanceID()));
    EXPECT_EQ(BaseComponent::FromOriginal(Value(forged)), nullptr);

    // Destroyed at once and not at the end of the frame, so the next line already sees it gone.
    // From here on `named` must not be used; only the entry is.
    Engine::DestroyImmediate(NodeOf(kOriginalNode)->gameObject());
    EXPECT_EQ(BaseComponent::FromOriginal(original), nullptr);
}

}  // namespace

namespace {

// The mixer groups and the painting mode come with the book context: a popup's sound is mixed
// into the popup group, a page's into the scene group, and the copy of either likewise.
TEST_F(ComponentCopyTest, SoundsAreMixedIntoTheGroupOfTheirSceneFromTheContext) {
    // Set before the book is built, because the components read it from the context they are given
    // at that point.
    player->setup.arDefaultPainting = true;
    Build({SceneTable(100, "scene2d", {NodeTable(10, Table({"audio", Table({"key", "chime"})}))}),
           SceneTable(101, "popup", {NodeTable(11, Table({"audio", Table({"key", "chime"})}))})});
    for (int id : {10, 11}) {
        auto* sound = NodeOf(id)->Get<AudioComponent>();
        ASSERT_NE(sound, nullptr);
        EXPECT_EQ(sound->context->sceneAudioGroup, player->setup.sceneAudioGroup);
        EXPECT_EQ(sound->context->popupAudioGroup, player->setup.popupAudioGroup);
        EXPECT_TRUE(sound->context->arDefaultPainting);
        // Node 10 is on the page and node 11 in the popup, so the id alone decides which group to
        // expect.
        const auto& want = id == 10 ? player->setup.sceneAudioGroup : player->setup.popupAudioGroup;
        ASSERT_TRUE(sound->audioSource);
        EXPECT_EQ(sound->audioSource->outputAudioMixerGroup(), want);

        // The copy is made in the scene of its original, so the same group is expected for both.
        Scene* scene = NodeOf(id)->scene.Get();
        Value table = Table({"audio", Table({"original", BaseComponent::OriginalValue(sound)})});
        // Copies get ids 30 and 31, clear of the originals' 10 and 11 within the same book.
        Node* made = scene->CreateChild<Node>(NodeTable(20 + id, table).AsMap());
        ASSERT_NE(made, nullptr);
        auto* copy = made->Get<AudioComponent>();
        ASSERT_TRUE(copy && copy->audioSource);
        EXPECT_EQ(copy->audioSource->outputAudioMixerGroup(), want);
        // The copy's table has no key entry, so "chime" can only have come from the original.
        EXPECT_EQ(copy->ClipKey(), "chime");
    }
    // If both groups were the same object, the comparisons in the loop would hold even with the
    // sounds swapped, so the setup has to keep them apart.
    EXPECT_NE(player->setup.sceneAudioGroup, player->setup.popupAudioGroup);
}

}  // namespace
