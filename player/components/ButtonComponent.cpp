/*
 * Draws a clickable mesh with a normal and an active look and carries out the command that its
 * type stands for. ButtonSettings::Read fills the settings, CreateMesh builds both looks and the
 * collider, and Reset or OnEnable subscribes to events and anchors the node. Pointer events switch
 * the look and the page highlight; a click that passes the busy checks goes through RunCommand to
 * the player, the store binding, the audio manager or a text component. Settings buttons differ in
 * that their look mirrors whether one of their sound tags is off. ShowLookMaterials decides which
 * material set the renderer gets, so code that changes materials or the mesh calls it afterwards.
 */
#include "player/components/ButtonComponent.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Screen.h"
#include "foundation/extensions/BehaviourExtensions.h"
#include "foundation/tween/Tween.h"
#include "foundation/tween/TweenMove.h"
#include "player/assets/AssetsManager.h"
#include "player/audio/AudioManager.h"
#include "player/tree/BookData.h"
#include "player/switch/IFlipBook.h"
#include "player/assets/MaterialPool.h"
#include "player/tree/Node.h"
#include "player/PhysicsRaycaster2D.h"
#include "player/Player.h"
#include "player/PlayerStoreBinding.h"
#include "player/tree/Project.h"
#include "player/tree/Scene.h"
#include "player/actions/BaseAction.h"
#include "player/actions/ISwipeAction.h"
#include "player/components/AnchorComponent.h"
#include "player/components/CameraComponent.h"
#include "player/components/UITextComponent.h"
#include "player/components/KaraokeComponent.h"
#include "player/hud/PanelMovement.h"
#include "player/hud/PanelToggle.h"

namespace ZozuVeradi::Components {

namespace {

const std::unordered_map<std::string, ButtonComponent::Type>& TypeTable() {
    using T = ButtonComponent::Type;
    // Names must match exactly, case included; any other name becomes Type::None, for which a
    // click runs no command.
    static const std::unordered_map<std::string, T> table = {
        {"EXIT", T::Exit},
        {"CONTENTS", T::Contents},
        {"SETTINGS", T::Settings},
        {"MAIN_MENU", T::MainMenu},
        {"READ_TO_ME", T::ReadToMe},
        {"READ_MYSELF", T::ReadMyself},
        {"PREV", T::Previous},
        {"NEXT", T::Next},
        {"URL", T::Url},
        {"PANEL", T::Panel},
        {"TOGGLE_PANEL", T::TogglePanel},
        {"SWIPE_LEFT", T::SwipeLeft},
        {"SWIPE_RIGHT", T::SwipeRight},
        {"POPUP_COMPLETE", T::PopupComplete},
        {"POPUP_CLOSE", T::PopupClose},
        {"RATE", T::Rate},
        {"SOCIAL", T::Social},
        {"UI_TEXT_EXPAND", T::UITextExpand},
        {"UI_TEXT_COLLAPSE", T::UITextCollapse},
        {"UI_TEXT_FONT_P", T::UITextSizePlus},
        {"UI_TEXT_FONT_M", T::UITextSizeMinus},
    };
    return table;
}


// A two-part position gets z 0; a missing value or one of another kind gives the origin.
Engine::Vector3 ReadPosition(const MapPtr& map) {
    const Value* v = BookData::Find(map, "position");
    if (!v) return Engine::Vector3::zero;
    if (v->kind() == ValueKind::Vector3) return v->AsVector3();
    if (v->kind() == ValueKind::Vector2) {
        const Engine::Vector2 p = v->AsVector2();
        return {p.x, p.y, 0.0f};
    }
    return Engine::Vector3::zero;
}

}  // namespace

ButtonComponent::ButtonComponent() = default;
ButtonComponent::~ButtonComponent() = default;

ButtonComponent::Type ButtonComponent::ParseType(const std::string& uiType) {
    const auto& table = TypeTable();
    auto it = table.find(uiType);
    return it == table.end() ? Type::None : it->second;
}

// ---------------------------------------------------------------------------
// Neighbours

Scene* ButtonComponent::OwnScene() const {
    Node* n = node.Get();
    return n ? n->scene.Get() : nullptr;
}

Player* ButtonComponent::OwnPlayer() const {
    Node* n = node.Get();
    return n ? n->player.Get() : nullptr;
}

// Null when there is no manager or it is another implementation; each caller tests for that.
AudioManager* ButtonComponent::Audio() const { return dynamic_cast<AudioManager*>(context->audio.Get()); }

ScreenOrientationManager* ButtonComponent::Orientation() const {
    Player* p = OwnPlayer();
    return p ? dynamic_cast<ScreenOrientationManager*>(p->screenOrientationManager()) : nullptr;
}

// ---------------------------------------------------------------------------
// Initialisation

ButtonSettings ButtonSettings::Read(const MapPtr& data, const BaseComponent& owner) {
    ButtonSettings out;
    out.type = ButtonComponent::ParseType(BookData::String(data, "ui_type"));
    // An entry that is not a string becomes an empty tag and is not skipped, so the list keeps its
    // length.
    if (ListPtr list = BookData::List(data, "tags"))
        for (const Value& e : *list) out.tags.push_back(e.IsString() ? e.ToStdString() : std::string());
    if (const Value* v = BookData::Find(data, "linked_panels")) {
        // Accepts a packed int array as well as a general list; entries of the list that are not
        // numbers are dropped.
        if (v->kind() == ValueKind::IntArray) {
            if (const auto& a = v->AsIntArray()) out.linkedPanelIds.assign(a->begin(), a->end());
        } else if (v->IsList()) {
            for (const Value& e : *v->AsList())
                if (e.IsNumber()) out.linkedPanelIds.push_back(BookData::ToInt(e, 0));
        }
    }
    // Zero or an absent value means fading; every other number means moving from the centre.
    out.fadeType = BookData::Int(data, "fade_type", 0) == 0 ? ButtonPanelFade::Fade : ButtonPanelFade::MoveFromCenter;
    if (const Value* v = BookData::Find(data, "movement")) {
        // z is discarded, so a panel opens at the same depth at which it is closed.
        if (v->kind() == ValueKind::Vector2) out.movement = {v->AsVector2().x, v->AsVector2().y, 0.0f};
        else if (v->kind() == ValueKind::Vector3) out.movement = {v->AsVector3().x, v->AsVector3().y, 0.0f};
    }
    out.anchored = BookData::Bool(data, "anchored", false);
    out.targetScene = BookData::Int(data, "target_scene", -1);
    out.url = BookData::String(data, "url");
    Node* n = owner.node.Get();
    Scene* scene = n ? n->scene.Get() : nullptr;
    // HUD buttons keep to the safe area unless the table says otherwise; a button without a scene
    // defaults to off.
    out.safeAreaEnabled = BookData::Bool(data, "safe_area", scene && scene->type == Scene::Type::HUD);
    // Without "normal" the "active" look is not read either, and CreateMesh then builds nothing.
    if (BookData::Find(data, "normal")) {
        const std::string& locale = owner.context->locale;
        if (MapPtr look = BookData::Map(data, "normal")) out.normalShape = MeshShape::ReadGeometry(look, locale, nullptr);
        if (MapPtr look = BookData::Map(data, "active")) out.activeShape = MeshShape::ReadGeometry(look, locale, nullptr);
    }
    return out;
}

// Written out because the two shapes are compared through MeshShape::Same and not as pointers. A
// setting added to the struct must be added here too, or SameSettings overlooks it.
bool ButtonSettings::operator==(const ButtonSettings& o) const {
    return type == o.type && tags == o.tags && linkedPanelIds == o.linkedPanelIds && fadeType == o.fadeType &&
           movement == o.movement && anchored == o.anchored && targetScene == o.targetScene && url == o.url &&
           safeAreaEnabled == o.safeAreaEnabled && MeshShape::Same(normalShape, o.normalShape) &&
           MeshShape::Same(activeShape, o.activeShape);
}

void ButtonComponent::CreateMesh() {
    if (!normalShape) return;
    // Only the normal look makes a collider, so the area that takes presses stays the same while
    // the active look shows.
    CreateSubMesh(normalShape, true, normalMesh, normalMaterials, true);
    CreateSubMesh(activeShape, false, activeMesh, activeMaterials, false);
    mesh = normalMesh;
    materials = normalMaterials;
}

void ButtonComponent::CreateRenderer() {
    if (!normalShape) return;
    MeshComponent::CreateRenderer();
}

void ButtonComponent::CreateSubMesh(const std::shared_ptr<const MeshShape>& shape, bool generateCollider,
                                    std::shared_ptr<Engine::Mesh>& outMesh, std::vector<MaterialPtr>& outMaterials,
                                    bool normal) {
    // Cleared first, so that a missing shape leaves a null mesh and an empty material list, which
    // SetActive and SetMask test for.
    outMesh.reset();
    outMaterials.clear();
    if (!shape) return;

    const std::string shaderName = GetShaderName(*shape);
    if (!shape->materials.empty()) {
        Node* n = node.Get();
        auto* pool = dynamic_cast<MaterialPool*>(context->materials.Get());
        // Slot i belongs to shape->materials[i], so a missing key or pool leaves a null in its
        // place and does not shorten the list. The index given to Register relies on this.
        outMaterials.assign(shape->materials.size(), nullptr);
        Engine::Ref<ButtonComponent> self(this);
        for (std::size_t i = 0; i < shape->materials.size() && pool; ++i) {
            const std::optional<MeshShape::MaterialKey>& key = shape->materials[i];
            if (!key) continue;
            std::function<void(MaterialPtr, int)> onChange;
            if (normal) {
                // The base handler deals with the normal materials; ShowLookMaterials then makes
                // sure that a button pressed at that moment still shows its active ones.
                onChange = [self](MaterialPtr material, int index) {
                    ButtonComponent* b = self.Get();
                    if (!b) return;
                    b->OnTextureChanged(material, index);
                    b->ShowLookMaterials();
                };
            } else {
                onChange = [self](MaterialPtr material, int index) {
                    if (ButtonComponent* b = self.Get()) b->OnActiveTextureChanged(material, index);
                };
            }
            // The pool may call back during Register, so the slot list exists beforehand.
            outMaterials[i] = pool->Register<int>(n, shaderName, key->key, key->key2, onChange, static_cast<int>(i));
        }
    }

    const std::vector<Engine::Vector3>& positions = shape->positions;
    const std::vector<std::vector<int>>& triangles = shape->triangles;
    const std::string name = node ? node->gameObject()->name() : std::string();
    auto m = BuildMesh(*shape, name + (normal ? "" : " (active)"));
    outMesh = m;
    if (generateCollider) {
        // Every triangle twice, the second time with its first two corners swapped, so that
        // rays hit the button from both sides.
        auto c = Engine::Mesh::Create(name + " (collider)");
        c->SetVertices(positions);
        c->SetSubMeshCount(m->subMeshCount());
        for (std::size_t s = 0; s < triangles.size(); ++s) {
            const std::vector<int>& list = triangles[s];
            // A triangle 0, 1, 2 becomes 0, 1, 2, 1, 0, 2. The loop reads the original list while
            // the copy grows, so the added triangles are not doubled again.
            std::vector<int> both(list);
            for (std::size_t i = 0; i + 2 < list.size(); i += 3) {
                both.push_back(list[i + 1]);
                both.push_back(list[i]);
                both.push_back(list[i + 2]);
            }
            c->SetTriangles(std::span<const int>(both), static_cast<int>(s), false);
        }
        c->RecalculateBounds();
        colliderMesh = c;
    }
}

void ButtonComponent::OnActiveTextureChanged(const MaterialPtr& material, int index) {
    // Without copies the active look uses the pool's materials directly and there is nothing to
    // bring up to date. Copies exist once SetMask has made them.
    if (!activeMaterialsClone || !material || index < 0 ||
        static_cast<std::size_t>(index) >= activeMaterialsClone->size())
        return;
    if (const MaterialPtr& copy = (*activeMaterialsClone)[static_cast<std::size_t>(index)]) {
        copy->CopyPropertiesFromMaterial(*material);
        ShowLookMaterials();
    }
}

// ---------------------------------------------------------------------------
// Looks

void ButtonComponent::ShowLookMaterials() {
    Engine::MeshRenderer* r = meshRenderer.Get();
    if (!r) return;
    // The mesh is tested as well as the flag, because a button without an active shape keeps its
    // normal mesh while active is true. Copies made for a mask take precedence over the pool's
    // materials in both looks.
    if (active && activeMesh && mesh == activeMesh)
        r->SetSharedMaterials(activeMaterialsClone ? *activeMaterialsClone : activeMaterials);
    else
        r->SetSharedMaterials(materialsClone ? *materialsClone : normalMaterials);
}

void ButtonComponent::SetActive(bool value) {
    if (value == active) return;
    // The flag changes even when there is no mesh to swap in, since ClickSettings reads it to
    // decide which way to switch the sounds.
    active = value;
    const std::shared_ptr<Engine::Mesh>& look = value ? activeMesh : normalMesh;
    Engine::MeshFilter* filter = meshFilter.Get();
    if (!look || !filter || !mesh) return;
    mesh = look;
    filter->SetSharedMesh(mesh);
    ShowLookMaterials();
    // Vertex colours belong to the mesh and each look has its own, so the one just shown is given
    // the current colour, which may have changed while it was hidden.
    mesh->SetColors(GetColorsArray(mesh->vertexCount(), color));
}

void ButtonComponent::SetMask(const Engine::Vector4& maskRect) {
    if (clipping && !activeMaterials.empty()) {
        // The copies are made once and reused by later calls. The keyword and the rectangle go on
        // copies so that other users of the pool's materials are not clipped; null slots stay null
        // to keep the indices aligned.
        if (!activeMaterialsClone) {
            std::vector<MaterialPtr> copies;
            copies.reserve(activeMaterials.size());
            for (const MaterialPtr& m : activeMaterials) copies.push_back(m ? std::make_shared<Engine::Material>(*m) : nullptr);
            activeMaterialsClone = std::move(copies);
        }
        for (const MaterialPtr& m : *activeMaterialsClone) {
            if (!m) continue;
            m->EnableKeyword("MASK");
            m->SetVector("_MaskRect", maskRect);
        }
    }
    MeshComponent::SetMask(maskRect);
    // The base shows its normal copies; a pressed button keeps its active look.
    ShowLookMaterials();
}

bool ButtonComponent::AnyTagOff() const {
    AudioManager* audio = Audio();
    // With no audio manager, nothing counts as switched off.
    if (!audio) return false;
    for (const std::string& tag : tags)
        if (!audio->Get(tag)) return true;
    return false;
}

void ButtonComponent::AudioStateChange(const std::string& tag, bool value) {
    (void)value;
    if (std::find(tags.begin(), tags.end(), tag) == tags.end()) return;
    // All tags are asked again and the event's value is ignored: with tags A and B, switching A on
    // must keep the active look while B is still off.
    SetActive(AnyTagOff());
}

// ---------------------------------------------------------------------------
// Reset, enable, disable, destroy

void ButtonComponent::Reset() {
    MeshComponent::Reset();
    // A button enabled before it was linked to its node subscribes now.
    if (isActiveAndEnabled()) Subscribe();
    // Forgets a press in progress, so that a pointer entering after the reset does not bring back
    // the active look.
    isOver = false;
    SetColliderReferenceCount(colliderReferenceCount + 1);
    // A settings button takes its look from the sound state; the others start unpressed.
    if (type == Type::Settings && !tags.empty()) SetActive(AnyTagOff());
    else SetActive(false);
    // The base reset dropped the normal copies and showed the normal materials.
    if (mesh == activeMesh) ShowLookMaterials();
    Scene* scene = OwnScene();
    // Anchoring comes before the panel set-up below, because the anchored place becomes the
    // panel's closed position.
    if (scene && scene->sceneCamera) AutoAnchor(scene->sceneCamera->screenOrientation, false);
    if (type == Type::Panel) {
        // Adding the panel to an active object enables it, which moves the node to its (not yet
        // known) closed position: keep the place the node reset has just given it.
        Engine::Transform* t = transform();
        const Engine::Vector3 here = t->localPosition();
        auto* panel = GetComponent<Misc::PanelMovement>();
        if (!panel) panel = gameObject()->AddComponent<Misc::PanelMovement>();
        t->SetLocalPosition(here);
        panel->node = node;
        // Set before the next call, which reaches the panel through this member and does nothing
        // while it is null.
        panelMovement = panel;
        UpdatePanelMovementPosition();
        panel->linkedPanelIds = linkedPanelIds;
    } else if (type == Type::TogglePanel) {
        auto* toggle = GetComponent<Misc::PanelToggle>();
        const bool added = !toggle;
        if (added) toggle = gameObject()->AddComponent<Misc::PanelToggle>();
        toggle->node = node;
        toggle->type = fadeType == PanelFade::Fade ? Misc::PanelToggle::Type::Fade : Misc::PanelToggle::Type::MoveFromCenter;
        // Added to an active object, it was enabled before it knew its type: start it again.
        if (added && toggle->isActiveAndEnabled()) {
            toggle->SetEnabled(false);
            toggle->SetEnabled(true);
        }
    }
}

void ButtonComponent::OnEnable() {
    MeshComponent::OnEnable();
    // Enabled before being linked to a node, the button leaves subscribing and anchoring to Reset.
    if (!node) return;
    Subscribe();
    ScreenOrientationManager* orientation = Orientation();
    AutoAnchor(orientation ? orientation->Orientation() : ScreenOrientation::Landscape, false);
    UpdatePanelMovementPosition();
}

void ButtonComponent::Subscribe() {
    // Each subscription has its own guard, so repeated calls add no second handler, and one that
    // could not be made earlier can still be made later. Only a settings button with tags listens
    // to the audio manager.
    if (type == Type::Settings && !tags.empty() && !audioSubscribed_) {
        if (AudioManager* audio = Audio()) {
            audioHandle_ = audio->onChange.Add(this, &ButtonComponent::AudioStateChange);
            audioSubscribed_ = audio;
        }
    }
    ScreenOrientationManager* orientation = Orientation();
    if (orientation && !orientationSubscribed_) {
        orientationHandle_ = orientation->onOrientationChange.Add(this, &ButtonComponent::OnOrientationChange);
        orientationSubscribed_ = orientation;
    }
}

void ButtonComponent::OnDisable() {
    // Uses the managers remembered at subscription and does not look them up again, so the
    // handlers come off the same objects they were added to even if the node link has changed.
    if (AudioManager* audio = audioSubscribed_.Get()) audio->onChange.Remove(audioHandle_);
    audioSubscribed_ = nullptr;
    if (ScreenOrientationManager* o = orientationSubscribed_.Get()) o->onOrientationChange.Remove(orientationHandle_);
    orientationSubscribed_ = nullptr;
    MeshComponent::OnDisable();
}

void ButtonComponent::OnDestroy() {
    // The filter lets go of the mesh before the button drops its own references to both looks.
    if (Engine::MeshFilter* f = meshFilter.Get()) f->SetSharedMesh(nullptr);
    normalMesh.reset();
    activeMesh.reset();
    MeshComponent::OnDestroy();
    activeMaterialsClone.reset();
}

// ---------------------------------------------------------------------------
// Page highlight ordinal

int32_t ButtonComponent::GetKaraokeIndex() {
    // Counted once and then cached, so later changes to the scene's children do not renumber the
    // button.
    if (karaokeIndex >= 0) return karaokeIndex;
    int32_t index = 1;
    if (Scene* scene = OwnScene()) {
        // Ordinals start at 1 and run over karaoke texts and buttons together, in child order.
        // With a karaoke text, button A and button B as children, A gets 2 and B gets 3. A child
        // that has both components takes two numbers.
        for (const Engine::Ref<BaseBehaviour>& ref : scene->children) {
            BaseBehaviour* child = ref.Get();
            if (!child) continue;
            if (child->Get<Components::KaraokeComponent>()) ++index;
            if (child->Get<Components::ButtonComponent>()) {
                if (child->Get<Components::ButtonComponent>() == this) break;
                ++index;
            }
        }
    }
    karaokeIndex = index;
    return karaokeIndex;
}

// Writes the value to both page materials of a reading or contents scene and does nothing in other
// scenes. With onlyIf, a page that holds another number is left alone: releasing button 2 does not
// clear a 3 written in the meantime. The exact comparison works because a float holds small whole
// ordinals unchanged.
void ButtonComponent::SetPageHighlight(float value, const float* onlyIf) {
    Scene* scene = OwnScene();
    if (!scene || (scene->type != Scene::Type::ReadPage && scene->type != Scene::Type::Contents)) return;
    for (const std::shared_ptr<Engine::Material>& page : {scene->LeftPage(), scene->RightPage()}) {
        if (!page) continue;
        if (onlyIf && page->GetFloat("_Active") != *onlyIf) continue;
        page->SetFloat("_Active", value);
    }
}

// ---------------------------------------------------------------------------
// Anchoring

void ButtonComponent::OnOrientationChange(ScreenOrientation orientation) { AutoAnchor(orientation, true); }

void ButtonComponent::Update() {
    // A window resized while the page shows: the edges moved, so the button follows them.
    if (!anchored || !node || AnchorScreen::Current() == anchoredFor_) return;
    ScreenOrientationManager* orientation = Orientation();
    // Placed without animation. AutoAnchor records the new screen, which ends the mismatch tested
    // above.
    AutoAnchor(orientation ? orientation->Orientation() : ScreenOrientation::Landscape, false);
}

void ButtonComponent::AutoAnchor(ScreenOrientation orientation, bool animated) {
    if (!anchored || !node) return;
    Engine::Transform* t = transform();
    if (!t) return;
    anchoredFor_ = AnchorScreen::Current();
    // The old place serves only to measure how far the button has to go.
    const Engine::Vector3 p0 = t->position();
    // Starting again from the data position keeps the shifts of earlier calls from piling up, and
    // lets the signs of x and y tell which side the button belongs to.
    t->SetLocalPosition(ReadPosition(node->data));
    const Engine::Vector3 placed = t->position();
    float x = placed.x;
    float y = placed.y;
    const float z = placed.z;

    float sx = 0.0f;
    float sy = 0.0f;
    Scene* scene = OwnScene();
    CameraComponent* sceneCamera = scene ? scene->sceneCamera.Get() : nullptr;
    Engine::Camera* camera = sceneCamera ? sceneCamera->RenderCamera() : nullptr;
    if (safeAreaEnabled && camera) {
        // The signs pick the edges: a button at (30, -10) passes 1 and -1, the right and the lower
        // edge. A coordinate of zero passes 0, so a centred button is not shifted on that axis.
        const Engine::Vector2 shift = AnchorComponent::SafeAreaShift(
            *camera, AnchorComponent::GetSafeArea(), (x > 0.0f) - (x < 0.0f), (y > 0.0f) - (y < 0.0f));
        sx = shift.x;
        sy = shift.y;
    }

    const Engine::Rect screen(0.0f, 0.0f, static_cast<float>(anchoredFor_.width), static_cast<float>(anchoredFor_.height));
    // Measured on the whole screen, where AnchorComponent::UpdatePosition measures the safe area
    // when that is enabled.
    const float aspect = AnchorComponent::LayoutAspect(screen, orientation);
    // k is 0 at the reference aspect. On a screen 1.2 times as wide it is 26 * (1 - 1.2) = -5.2,
    // which moves a landscape button from x = 50 out to 55.2; at 0.75 times the reference it is
    // 6.5 and moves the same button in to 43.5.
    const float k = 26.0f * (1.0f - aspect / kReferenceAspect);
    if (orientation == ScreenOrientation::Landscape) {
        if (x > 0.0f) x -= k;
        else if (x < 0.0f) x += k;
    } else {
        constexpr float kPortraitShift = 11.375f;
        if (x > 0.0f) x -= kPortraitShift;
        else if (x < 0.0f) x += kPortraitShift;
        // In portrait x moves inward by a fixed amount while y moves by v, away from the centre
        // when v is positive: 11.375 at the reference aspect, and 11.375 + 5.2 = 16.575 when the
        // aspect is 1.2 times as large.
        const float v = kPortraitShift - k;
        if (y > 0.0f) y += v;
        else if (y < 0.0f) y -= v;
    }

    const float tx = x + sx;
    const float ty = y + sy;
    const float dx = tx - p0.x;
    const float dy = ty - p0.y;
    // The limit is a squared distance, so a move shorter than 1e-5 units is not animated. Such a
    // button, or one that is inactive in the hierarchy, is put in place at once.
    if (animated && dx * dx + dy * dy >= 1e-10f && gameObject()->activeInHierarchy()) {
        const Engine::Vector3 from = t->localPosition();
        Engine::Ref<ButtonComponent> self(this);
        Tween::Move(t, kAnchorTime, 0.0f)
            ->From(from.x, from.y)
            .To(tx, ty)
            .Tags({"scene-" + std::to_string(scene ? scene->id : 0)})
            .OnComplete([self] {
                // The panel's closed position is read from the transform, so it is taken only when
                // the move has ended.
                if (ButtonComponent* b = self.Get()) b->UpdatePanelMovementPosition();
            })
            .Start();
    } else {
        t->SetPosition(Engine::Vector3(tx, ty, z));
        UpdatePanelMovementPosition();
    }
}

void ButtonComponent::UpdatePanelMovementPosition() {
    Misc::PanelMovement* panel = panelMovement.Get();
    if (!panel) return;
    // Whatever local position the node has at the call becomes the closed one. Closed at (3, 1,
    // 0), a movement of (0, -4, 0) gives an open position of (3, -3, 0).
    panel->closedPosition = transform()->localPosition();
    panel->openPosition = panel->closedPosition + movement;
}

// ---------------------------------------------------------------------------
// IPageButton

IPageButton::Kind ButtonComponent::PageButtonKind() const {
    if (type == Type::Next) return Kind::Next;
    if (type == Type::Previous) return Kind::Previous;
    return Kind::Other;
}

Node* ButtonComponent::PageButtonNode() const { return node.Get(); }

// ---------------------------------------------------------------------------
// Pointer events

void ButtonComponent::OnPointerDown(Engine::PointerEventData& eventData) {
    (void)eventData;
    // A settings button keeps its look during a press, because that look shows the sound state and
    // changes with the click or a tag event. For the others isOver records that a press is in
    // progress, which OnPointerEnter needs.
    if (type != Type::Settings) {
        SetActive(true);
        isOver = true;
    }
    SetPageHighlight(static_cast<float>(GetKaraokeIndex()), nullptr);
}

void ButtonComponent::OnPointerUp(Engine::PointerEventData& eventData) {
    (void)eventData;
    if (type != Type::Settings) {
        SetActive(false);
        isOver = false;
    }
    const float own = static_cast<float>(GetKaraokeIndex());
    // Writes -1 only on pages that still carry this button's own ordinal.
    SetPageHighlight(-1.0f, &own);
}

void ButtonComponent::OnPointerEnter(Engine::PointerEventData& eventData) {
    (void)eventData;
    // A pointer that slides off and comes back while held gets the active look again;
    // OnPointerExit leaves isOver set for this.
    if (type != Type::Settings && isOver) SetActive(true);
}

void ButtonComponent::OnPointerExit(Engine::PointerEventData& eventData) {
    (void)eventData;
    if (type != Type::Settings) SetActive(false);
}

void ButtonComponent::OnBeginDrag(Engine::PointerEventData& eventData) { (void)eventData; }

void ButtonComponent::OnDrag(Engine::PointerEventData& eventData) { (void)eventData; }

void ButtonComponent::OnPointerClick(Engine::PointerEventData& eventData) {
    Player* player = OwnPlayer();
    if (player) {
        // Clicks are dropped, not queued, while a scene or its assets load or the flip book is
        // processing, so a command does not start on top of a move under way.
        if (player->loading) return;
        if (AssetsManager* assets = context->assets.Get(); assets && assets->Loading()) return;
        if (IFlipBook* book = player->flipBook(); book && book->processing()) return;
    }
    // A gesture that has turned into a drag does not count as a click.
    if (eventData.dragging) return;
    isOver = false;
    Scene* scene = OwnScene();
    // Only HUD buttons make the click sound, and only for clicks that passed the checks above.
    if (scene && scene->type == Scene::Type::HUD) PlayClickSound();
    RunCommand();
}

void ButtonComponent::PlayClickSound() {
    Player* player = OwnPlayer();
    if (!player || !player->setup.clickSound) return;
    AudioManager* audio = Audio();
    // A missing audio manager does not mute the click; its tag volume then counts as 1.
    if (audio && !audio->Get("SoundFX")) return;
    PlayerStoreBinding* binding = player->setup.playerStoreBinding.Get();
    const float storeVolume = binding ? binding->SoundFXVolume() : 1.0f;
    const float tagVolume = audio ? audio->VolumeByTag("SoundFX") : 1.0f;
    // Played through the player and not through this button. The two volumes multiply: 0.5 from
    // the store and 0.5 for the tag give 0.25.
    BehaviourExtensions::PlaySound(player, player->setup.clickSound, storeVolume * tagVolume);
}

// ---------------------------------------------------------------------------
// Commands

void ButtonComponent::RunCommand() {
    Player* player = OwnPlayer();
    if (!player) return;
    PlayerStoreBinding* binding = player->setup.playerStoreBinding.Get();
    switch (type) {
        case Type::Exit:
            if (binding) binding->SwitchBackToStore();
            break;
        case Type::Contents: ClickContents(); break;
        case Type::Settings: ClickSettings(); break;
        case Type::MainMenu: player->SwitchToMainMenu(); break;
        case Type::ReadToMe: ClickReadingMode(false); break;
        case Type::ReadMyself: ClickReadingMode(true); break;
        case Type::Previous: player->PreviousPage(); break;
        case Type::Next: player->NextPage(); break;
        case Type::Url:
            // Without a store binding, or with an empty address, the click has no effect.
            if (!url.empty() && binding) binding->OpenURL(url);
            break;
        case Type::SwipeLeft: ClickSwipe(true); break;
        case Type::SwipeRight: ClickSwipe(false); break;
        case Type::PopupComplete: player->HidePopup([] {}, true); break;
        case Type::PopupClose: player->HidePopup([] {}, false); break;
        case Type::Rate: ClickRate(); break;
        case Type::Social: ClickSocial(); break;
        case Type::UITextExpand:
        case Type::UITextCollapse:
        case Type::UITextSizePlus:
        case Type::UITextSizeMinus: ClickText(); break;
        // These have no command here; Reset gives the two panel types components of their own.
        case Type::None:
        case Type::Panel:
        case Type::TogglePanel: break;
    }
}

void ButtonComponent::ClickContents() {
    Player* player = OwnPlayer();
    Project* project = player ? player->project() : nullptr;
    if (!project) return;
    Scene* candidate = nullptr;
    // A negative target means the page after the current one, wrapping at the end: from index 4 of
    // 5 pages, (4 + 1) % 5 = 0. Otherwise the target is a scene id, looked up among all scenes and
    // not only the pages.
    if (targetScene < 0) {
        if (project->pages.empty()) return;
        const int32_t count = static_cast<int32_t>(project->pages.size());
        const int32_t next = (player->GetCurrentPageIndex() + 1) % count;
        candidate = project->pages[static_cast<std::size_t>(next)].Get();
    } else {
        for (const Engine::Ref<Scene>& s : project->scenes)
            if (s && s->id == targetScene) {
                candidate = s.Get();
                break;
            }
    }
    // An id that no scene has falls back to the first contents scene; if there is none, the click
    // does nothing.
    if (!candidate) {
        for (const Engine::Ref<Scene>& s : project->scenes)
            if (s && s->type == Scene::Type::Contents) {
                candidate = s.Get();
                break;
            }
    }
    if (!candidate) return;

    auto isPage = [project](const Scene* s) {
        return std::any_of(project->pages.begin(), project->pages.end(),
                           [s](const Engine::Ref<Scene>& p) { return p.Get() == s; });
    };
    const std::vector<Engine::Ref<Scene>>& scenes = project->scenes;
    std::size_t at = 0;
    while (at < scenes.size() && scenes[at].Get() != candidate) ++at;
    // From a candidate that is neither a page nor the main menu, walks forward to the first scene
    // that is one. Null entries are passed over, and the walk ends at the last scene whatever its
    // kind. With the scenes popup, HUD, page in that order, a target naming the popup opens the
    // page.
    while (at < scenes.size() && !isPage(candidate) && candidate->type != Scene::Type::MainMenu &&
           at + 1 < scenes.size()) {
        ++at;
        if (Scene* s = scenes[at].Get()) candidate = s;
    }
    player->SwitchToScene(candidate, {}, false);
}

void ButtonComponent::ClickSettings() {
    // The active look stands for sound off, so the flipped flag gives the new state: from the
    // normal look active becomes true and the tags are set to off, and from the active look they
    // are all set to on.
    SetActive(!active);
    // Fixed before the first tag changes: the change events may switch the look meanwhile.
    const bool on = !active;
    AudioManager* audio = Audio();
    if (!audio) return;
    // The loop runs over a copy, so it holds even if a listener called by Set alters tags.
    const std::vector<std::string> list = tags;
    // With A and B both off, on is true. Setting A raises an event while B is still off, which
    // brings the active look back for a moment; setting B then leaves the normal look.
    for (const std::string& tag : list) audio->Set(tag, on);
}

void ButtonComponent::ClickReadingMode(bool readMyself) {
    Player* player = OwnPlayer();
    if (!player) return;
    player->SetReadMyself(readMyself);
    if (IAudioManager* audio = context->audio.Get()) {
        // Being read to turns narration on and tips off; reading alone does the reverse.
        audio->Set("narration", !readMyself);
        audio->Set("tips", readMyself);
    }
    Project* project = player->project();
    if (!project) return;
    // Runs before pages is read below, so that the first-page test and the page index refer to the
    // updated list.
    project->UpdatePages();
    Scene* current = player->GetCurrentScene();
    const bool onFirst = !project->pages.empty() && current && project->pages.front().Get() == current;
    // From the first page the reader goes to index 1, from anywhere else to index 0.
    player->SwitchToPage(onFirst ? 1 : 0);
}

void ButtonComponent::ClickSwipe(bool left) {
    Player* player = OwnPlayer();
    Scene* scene = player ? player->GetCurrentScene() : nullptr;
    if (!scene) return;
    // A copy: the swipe's relations may change the scene's action list.
    const std::vector<Scene::ActionPtr> list = scene->allSceneActions;
    for (const Scene::ActionPtr& action : list) {
        Actions::ISwipeAction* swipe = action ? action->AsSwipeAction() : nullptr;
        // Actions that are not swipes, or are inactive, are passed over; the first active swipe
        // takes the command and the search ends.
        if (!swipe || !swipe->IsActive()) continue;
        swipe->Swipe(left ? Actions::ISwipeAction::Direction::Left : Actions::ISwipeAction::Direction::Right);
        return;
    }
}

void ButtonComponent::ClickRate() {
    Player* player = OwnPlayer();
    PlayerStoreBinding* binding = player ? player->setup.playerStoreBinding.Get() : nullptr;
    if (!binding) return;
    // Taken now, because the callback may run after the current page has changed.
    const int32_t remembered = player->GetCurrentPageIndex();
    // The switch is static, so touches stay off for every raycaster until the callback turns them
    // on again.
    Misc::PhysicsRaycaster2D::touchesEnabled = false;
    // The callback may outlive the button, the player or the binding, so it holds Refs and tests
    // each of them before use.
    Engine::Ref<ButtonComponent> self(this);
    Engine::Ref<Player> playerRef(player);
    Engine::Ref<PlayerStoreBinding> bindingRef(binding);
    binding->Rate([self, playerRef, bindingRef, remembered] {
        // Comes ahead of every early return, or touch input would stay off.
        Misc::PhysicsRaycaster2D::touchesEnabled = true;
        Player* p = playerRef.Get();
        Project* project = p ? p->project() : nullptr;
        if (!project) return;
        Scene* target = nullptr;
        ButtonComponent* b = self.Get();
        Scene* own = b ? b->OwnScene() : nullptr;
        PlayerStoreBinding* store = bindingRef.Get();
        // The RateAfter scene is chosen only when the store reports a rating and this button's own
        // scene is a RateBefore one.
        if (store && store->IsRated() && own && own->filter == Scene::Filter::RateBefore) {
            for (const Engine::Ref<Scene>& s : project->scenes)
                if (s && s->filter == Scene::Filter::RateAfter) {
                    target = s.Get();
                    break;
                }
        }
        if (!target && !project->pages.empty()) {
            const int32_t last = static_cast<int32_t>(project->pages.size()) - 1;
            // Otherwise the book goes on by one page: with 5 pages, from index 2 to 3, while from
            // index 4 the sum 5 is clamped back to 4.
            const int32_t index = std::clamp(remembered + 1, 0, last);
            target = project->pages[static_cast<std::size_t>(index)].Get();
        }
        if (!target) return;
        const Scene::Transition saved = target->transition;
        // The transition is changed on the target scene itself for this one move, so it has to be
        // put back afterwards.
        target->transition = Scene::Transition::None;
        Engine::Ref<Scene> targetRef(target);
        // Shared by all copies of restore, which may be called both by SwitchToScene and directly
        // below; only the first call acts.
        auto restored = std::make_shared<bool>(false);
        auto restore = [targetRef, saved, restored] {
            if (*restored) return;
            *restored = true;
            if (Scene* s = targetRef.Get()) s->transition = saved;
        };
        // A switch that is refused (the scene already shown, a move under way) never calls
        // back; the scene keeps its own transition then.
        const bool blocked = p->loading || p->busy;
        p->SwitchToScene(target, restore, true);
        // loading alone cannot tell a refused switch from an accepted one when it was already true
        // before the call, hence blocked. An accepted switch still under way restores the
        // transition through its callback.
        if (blocked || !p->loading) restore();
    });
}

void ButtonComponent::ClickSocial() {
    Player* player = OwnPlayer();
    PlayerStoreBinding* binding = player ? player->setup.playerStoreBinding.Get() : nullptr;
    if (!binding) return;
    Misc::PhysicsRaycaster2D::touchesEnabled = false;
    // The callback captures nothing, so touches come back even if the button is gone by then.
    binding->OpenSocialPage(url, [] { Misc::PhysicsRaycaster2D::touchesEnabled = true; });
}

void ButtonComponent::ClickText() {
    // The button acts on the text component it sits under, found through the parent chain; without
    // one the click does nothing.
    UITextComponent* text = GetComponentInParent<UITextComponent>();
    if (!text) return;
    switch (type) {
        case Type::UITextExpand: text->SetIsExpanded(true); break;
        case Type::UITextCollapse: text->SetIsExpanded(false); break;
        case Type::UITextSizePlus: text->IncreaseTextSize(); break;
        case Type::UITextSizeMinus: text->DecreaseTextSize(); break;
        default: break;
    }
}

}  // namespace ZozuVeradi::Components
