#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/input/EventInterfaces.h"
#include "engine/math/Color32.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"
#include "engine/text/TextAnchor.h"
#include "engine/text/UIVertex.h"
#include "player/assets/ITextTrack.h"
#include "player/components/IScrollThumb.h"
#include "player/components/MeshComponent.h"

namespace Engine {
class BoxCollider;
class Camera;
class Font;
class Texture2D;
class TextGenerator;
}  // namespace Engine

namespace ZozuVeradi::Components {

// What a text block reads from its table beyond the mesh settings. Sizes and padding are in
// book pixels; paddings are (top, right, bottom, left), already scaled.
struct UITextSettings {
    // "content" for the locale (a table is matched by the locale's first two letters, else
    // its "default").
    std::string text;
    Engine::TextAnchor textAnchor = Engine::TextAnchor::UpperLeft;
    float expandSpeed = 0.0f;
    bool roundedCorners = false;
    bool hasShadow = false;
    // The collapsed layout: the font size includes the text's fixed 8-point lift.
    int fontSize = 0;
    int fontSizeMin = 0;
    int fontSizeMax = 50;
    int fontSizeStep = 2;
    bool hasBackground = false;
    Engine::Color32 backgroundColor{255, 255, 255, 255};
    Engine::Vector2 size;
    Engine::Vector4 padding;
    Engine::Vector2 extents;
    Engine::Vector2 deltaPosition;
    // The expanded layout.
    int expandFontSize = 0;
    int expandFontSizeMin = 0;
    int expandFontSizeMax = 50;
    int expandFontSizeStep = 2;
    bool hasExpandBackground = false;
    Engine::Vector4 expandPadding;
    Engine::Vector2 expandPosition;
    Engine::Vector2 expandSize;
    Engine::Vector2 expandExtents;
    Engine::Vector2 expandDeltaPosition;

    static UITextSettings Read(const MapPtr& data, const BaseComponent& owner);
    bool operator==(const UITextSettings&) const = default;
};

// The text block of a page: a localised text laid out with the dynamic font into its own
// mesh (sub-mesh 1) over an optional nine-slice background panel (sub-mesh 0). Text that
// does not fit its box is clipped by the font shader and scrolls when dragged, with inertia
// and a rubber band at both ends. A collapsed and an expanded layout (own box, padding,
// font sizes and background) are switched with a fade.
class UITextComponent : public ComponentOf<UITextComponent, UITextSettings, MeshComponent>,
                        public UI::ITextTrack,
                        public Engine::IBeginDragHandler,
                        public Engine::IDragHandler,
                        public Engine::IEndDragHandler {
public:
    // World units per book pixel.
    static constexpr float kPixel = 0.041f;
    // Background panel vertices, always the last ones of the mesh.
    static constexpr int kBackgroundVertices = 36;

    UITextComponent();
    ~UITextComponent() override;

    // ---- used by the text buttons ----
    bool IsExpanded() const { return isExpanded; }
    // Starts a fade to the other layout; nothing when already in it or while fading out.
    void SetIsExpanded(bool value);
    // One font-size step up or down in the current layout (rebuilds only on a change).
    void IncreaseTextSize();
    void DecreaseTextSize();

    // ---- lifecycle ----
    void Reset() override;
    void UpdateVisibility(bool visible, float opacity) override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Update() override;
    void SetVisible(bool value) override;

    // ---- scrolling ----
    float Progress() const { return progress; }
    void SetProgressValue(float value) { progress = value; }
    bool IsActive() const { return isActive; }
    void SetIsActive(bool value) { isActive = value; }
    // Sets the scroll progress (0 = start of the text, 1 = end); unless forced, nothing
    // while inactive or when the change is at most 0.001.
    void SetProgress(float value, bool force);
    // Moves the glyph vertices up by f world units from their built positions.
    void SetScrollPosition(float f);
    // Shows the linked thumbs exactly while there is something to scroll.
    void UpdateScrollVisibility();
    // Hands the text area (in viewport coordinates of the scene camera) to the font material.
    void UpdateClipping();
    // Picks a soft fade for every edge the text continues beyond.
    void UpdateClippingFade();

    // ---- ITextTrack ----
    Engine::Font* GetFont() const override;
    void FontTextureChanged() override;

    // ---- drags ----
    void OnBeginDrag(Engine::PointerEventData& eventData) override;
    void OnDrag(Engine::PointerEventData& eventData) override;
    void OnEndDrag(Engine::PointerEventData& eventData) override;

    // The generator, made on first use and kept.
    Engine::TextGenerator& cachedTextGenerator();

    // Procedural background of a rounded box ("Textures/ui_text_background", with
    // "_shadow" for the variant with a soft dark border); made once per name, null for
    // other names.
    static std::shared_ptr<Engine::Texture2D> BackgroundTexture(const std::string& name);

    // ---- fields ----
    float progress = 0.0f;
    bool isActive = true;
    Engine::Event<> onCollapse;
    Engine::Event<> onExpand;
    Engine::Event<> onCompleteAnimation;
    // Linked by the scroll thumbs themselves.
    Engine::Ref<IScrollThumb> scrollButton;
    Engine::Ref<IScrollThumb> expandedScrollButton;
    std::shared_ptr<Engine::Font> font;
    int customFontSize = -1;
    std::vector<Engine::Vector3> initialVertices;
    Engine::Vector3 savedPosition;
    Engine::Vector3 savedScale;
    std::array<Engine::UIVertex, 4> m_TempVerts{};
    bool isExpanded = false;
    std::unique_ptr<Engine::TextGenerator> mTextCache;
    Engine::Rect clipRect;
    Engine::Rect textRect;
    // left, bottom, right, top
    Engine::Vector4 clipFadeTarget;
    Engine::Vector4 clipFadeCurrent;
    float minValue = 0.0f;
    float maxValue = 10.0f;
    bool scrolling = false;
    Engine::Vector3 pressPosition;
    float pressProgress = 0.0f;
    float prevProgress = 0.0f;
    float speed = 0.0f;
    // The text's own touch box (made on reset).
    Engine::Ref<Engine::BoxCollider> boxCollider;

protected:
    // Takes the font, then builds like a mesh; enables at once when already enabled.
    void Prepare() override;
    void CreateCollider() override;
    // Lays the text out into the mesh (a no-op until prepared).
    void CreateMesh() override;

private:
    // The render camera of the node's scene camera, or null.
    Engine::Camera* SceneRenderCamera() const;
    // Zoom of the scene camera; 0 when there is none or it is not usable.
    float SceneCameraZoom() const;
    float LayoutScale() const;
    void ShowChildrenForLayout();
    void SetFontMaterialVector(const char* name, const Engine::Vector4& value);
    void SetFontMaterialFloat(const char* name, float value);
    void SwapLayout(bool value);
    void EnableSteps();
    void ApplyBoxColliderState();
    // The pointer's screen position in the local space of the parent transform.
    bool PointerToParentSpace(const Engine::Vector2& screen, Engine::Vector3& out) const;

    bool initialized_ = false;
    bool enableDone_ = false;
    bool tracked_ = false;
    bool destroyed_ = false;
};

}  // namespace ZozuVeradi::Components
