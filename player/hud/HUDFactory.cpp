/*
 * Assembles a HUD object tree in code. Create makes the root, camera and canvas, then calls one
 * helper for each part under the canvas, and adds the HUD component last, when there is a
 * component to put in each of its fields. The tooltip, the fade layer and the loading bar start
 * inactive: Hint::Show activates the first, HUD::Fade the other two.
 */
#include "player/hud/HUDFactory.h"

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/text/Font.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/HorizontalLayoutGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "player/tree/Constants.h"
#include "player/hud/HUD.h"
#include "player/hud/Hint.h"
#include "player/Player.h"
#include "player/hud/PopupButtons.h"

namespace ZozuVeradi {

namespace {

using Engine::Color;
using Engine::GameObject;
using Engine::RectTransform;
using Engine::Vector2;

// The camera's culling mask is built from the same layer, so an object left on another layer would
// not be drawn by the HUD camera.
constexpr int kLayer = static_cast<int>(Constants::Layer::UI);

// The object is created with a RectTransform as its transform, which is what makes the static_cast
// valid.
RectTransform* MakeRect(const std::string& name, Engine::Transform* parent) {
    GameObject* go = GameObject::Create<RectTransform>(name, parent);
    go->SetLayer(kLayer);
    return static_cast<RectTransform*>(go->transform());
}

Engine::UI::Image* MakeImage(const std::string& name, Engine::Transform* parent, const Color& color) {
    RectTransform* rt = MakeRect(name, parent);
    auto* image = rt->gameObject()->AddComponent<Engine::UI::Image>();
    image->SetColor(color);
    // Decoration takes no taps by default; MakeFadeScreen turns this back on for its image.
    image->SetRaycastTarget(false);
    return image;
}

Engine::Camera* MakeCamera(Engine::Transform* parent, float depth) {
    GameObject* go = GameObject::Create("HUD Camera", parent);
    go->SetLayer(kLayer);
    auto* cam = go->AddComponent<Engine::Camera>();
    cam->SetOrthographic(true);
    // The orthographic size is half the view's height: 1536 / 2 = 768 units above and below the
    // centre.
    cam->SetOrthographicSize(HUDFactory::kReferenceHeight * 0.5f);
    cam->SetNearClipPlane(0.3f);
    cam->SetFarClipPlane(1000.0f);
    // Clears depth only, so the picture drawn by cameras of lower depth stays visible behind the
    // HUD.
    cam->SetClearFlags(Engine::CameraClearFlags::Depth);
    cam->SetCullingMask(Constants::LayerMask(Constants::Layer::UI));
    cam->SetDepth(depth);
    return cam;
}

UI::PopupButtons* MakePopupButtonRow(Engine::Transform* canvas) {
    RectTransform* rt = MakeRect("PopupButtons", canvas);
    rt->SetAnchors(Vector2(1.0f, 1.0f), Vector2(1.0f, 1.0f));
    rt->SetPivot(Vector2(1.0f, 1.0f));
    // 2048 - 64 = 1984 units wide. With the right edge 32 units in from the canvas edge, this
    // leaves 32 units on the left as well at the reference width.
    rt->SetSizeDelta(Vector2(HUDFactory::kReferenceWidth - 64.0f, UI::PopupButtons::kButtonSize));
    rt->SetAnchoredPosition(Vector2(-32.0f, -32.0f));
    auto* row = rt->gameObject()->AddComponent<Engine::HorizontalLayoutGroup>();
    row->SetSpacing(24.0f);
    row->SetChildAlignment(Engine::TextAnchor::UpperRight);
    row->SetChildControlWidth(true);
    row->SetChildControlHeight(true);
    // Without forced expansion the buttons keep their own size and stay packed in the upper right
    // corner, however few there are.
    row->SetChildForceExpandWidth(false);
    row->SetChildForceExpandHeight(false);
    return rt->gameObject()->AddComponent<UI::PopupButtons>();
}

Hint* MakeHint(Engine::Transform* canvas, const std::vector<std::shared_ptr<Engine::Font>>& fonts) {
    RectTransform* rt = MakeRect("Hint", canvas);
    GameObject* go = rt->gameObject();
    // Hangs from the top centre; the tooltip's anchored positions count from there.
    rt->SetAnchors(Vector2(0.5f, 1.0f), Vector2(0.5f, 1.0f));
    rt->SetPivot(Vector2(0.5f, 1.0f));
    // Hint fades the tooltip through this group. As it does not block raycasts, taps reach what
    // lies below the tooltip.
    go->AddComponent<Engine::CanvasGroup>()->SetBlocksRaycasts(false);
    auto* box = go->AddComponent<Engine::UI::Image>();
    box->SetColor(Color(1.0f, 1.0f, 1.0f, 0.92f));
    box->SetRaycastTarget(false);

    RectTransform* frame = MakeRect("Border", rt);
    frame->FillParent();
    const Color edge(0.2f, 0.2f, 0.3f, 1.0f);
    constexpr float kEdge = 6.0f;
    struct Side {
        const char* name;
        Vector2 anchorMin, anchorMax, pivot, size;
    };
    // Each strip is stretched along one side by its anchors, so its size there is 0 and only the
    // thickness is given. The pivot lies on that side, which keeps the 6-unit strip inside the
    // box.
    const Side sides[] = {
        {"Top", {0, 1}, {1, 1}, {0.5f, 1}, {0, kEdge}},
        {"Bottom", {0, 0}, {1, 0}, {0.5f, 0}, {0, kEdge}},
        {"Left", {0, 0}, {0, 1}, {0, 0.5f}, {kEdge, 0}},
        {"Right", {1, 0}, {1, 1}, {1, 0.5f}, {kEdge, 0}},
    };
    for (const Side& s : sides) {
        Engine::UI::Image* line = MakeImage(s.name, frame, edge);
        RectTransform* lr = line->rectTransform();
        lr->SetAnchors(s.anchorMin, s.anchorMax);
        lr->SetPivot(s.pivot);
        lr->SetSizeDelta(s.size);
        lr->SetAnchoredPosition(Vector2(0.0f, 0.0f));
    }

    RectTransform* textRect = MakeRect("Text", rt);
    // The margin of 24 keeps the text clear of the 6-unit border.
    textRect->FillParent(24.0f);
    auto* text = textRect->gameObject()->AddComponent<Engine::Text>();
    text->SetAlignment(Engine::TextAnchor::MiddleCenter);
    // Text that is too long shrinks to fit, down to size 10. The upper limit comes from
    // Hint::SetOptions.
    text->SetResizeTextForBestFit(true);
    text->SetResizeTextMinSize(10);
    text->SetColor(Color::black);
    text->SetRaycastTarget(false);

    auto* hint = go->AddComponent<Hint>();
    hint->text = text;
    hint->fonts = fonts;
    // Hint::SetOptions falls back to the first entry of this list, so the default font is put in
    // when the caller gives none. The list stays empty if there is no default font either.
    if (hint->fonts.empty()) {
        if (auto font = Engine::Font::Default()) hint->fonts.push_back(font);
    }
    if (!hint->fonts.empty()) text->SetFont(hint->fonts.front());
    hint->border = frame->gameObject();
    // The size SetOptions(0, 0, ...) gives on this canvas: the full 16:9 width, 20 % of the height.
    hint->width = HUDFactory::kReferenceHeight * 16.0f / 9.0f;
    // With 1536 units of height this gives a box 2730.7 wide and 307.2 high.
    hint->height = HUDFactory::kReferenceHeight * 0.2f;
    rt->SetSizeDelta(Vector2(hint->width, hint->height));
    rt->SetAnchoredPosition(Vector2(0.0f, Hint::kTopHiddenY));
    // Hint takes the object's active state as its shown state, so the tooltip has to start
    // inactive. The first Show then sets alpha to 0 before activating it.
    go->SetActive(false);
    return hint;
}

Engine::CanvasGroup* MakeFadeScreen(Engine::Transform* canvas) {
    Engine::UI::Image* image = MakeImage("FadeScreen", canvas, Color::black);
    // While shown it keeps taps from the page below.
    image->SetRaycastTarget(true);
    image->rectTransform()->FillParent();
    GameObject* go = image->gameObject();
    auto* group = go->AddComponent<Engine::CanvasGroup>();
    // Alpha 0 on an inactive object is the state that a finished HUD::Fade out leaves, so the
    // first fade in runs like any later one.
    group->SetAlpha(0.0f);
    go->SetActive(false);
    return group;
}

// Returns the group that HUD fades and hands back the slider through the reference, because HUD
// needs both: one to show the bar, the other to set its progress.
Engine::CanvasGroup* MakeLoadingBar(Engine::Transform* canvas, Engine::Slider*& slider) {
    RectTransform* rt = MakeRect("LoadingBar", canvas);
    rt->SetAnchors(Vector2(0.5f, 0.0f), Vector2(0.5f, 0.0f));
    rt->SetPivot(Vector2(0.5f, 0.0f));
    rt->SetSizeDelta(Vector2(1024.0f, 40.0f));
    rt->SetAnchoredPosition(Vector2(0.0f, 96.0f));
    GameObject* go = rt->gameObject();
    auto* group = go->AddComponent<Engine::CanvasGroup>();
    group->SetBlocksRaycasts(false);
    group->SetInteractable(false);

    RectTransform* bar = MakeRect("LoadingProgress", rt);
    bar->FillParent();
    Engine::UI::Image* background = MakeImage("Background", bar, Color(0.0f, 0.0f, 0.0f, 0.5f));
    background->rectTransform()->FillParent();
    RectTransform* area = MakeRect("Fill Area", bar);
    area->FillParent(6.0f);
    Engine::UI::Image* fill = MakeImage("Fill", area, Color(1.0f, 0.8f, 0.2f, 1.0f));
    RectTransform* fillRect = fill->rectTransform();
    // With no size of its own the fill takes its extent from its anchors alone.
    fillRect->SetSizeDelta(Vector2(0.0f, 0.0f));

    slider = bar->gameObject()->AddComponent<Engine::Slider>();
    // The slider only displays progress, so it takes no input and has no state transitions.
    slider->SetInteractable(false);
    slider->SetTransition(Engine::Selectable::Transition::None);
    slider->SetDirection(Engine::Slider::Direction::LeftToRight);
    // HUD::SetLoadingProgress passes its value on unscaled, so this range has to stay 0 to 1.
    slider->SetMinValue(0.0f);
    slider->SetMaxValue(1.0f);
    slider->SetFillRect(fillRect);
    slider->SetValue(0.0f);

    group->SetAlpha(0.0f);
    go->SetActive(false);
    return group;
}

}  // namespace

HUD* HUDFactory::Create(const Options& options) {
    GameObject* root = GameObject::Create(options.name, options.parent);
    root->SetLayer(kLayer);
    Engine::Camera* camera = MakeCamera(root->transform(), options.cameraDepth);

    RectTransform* canvasRect = MakeRect("Canvas", root->transform());
    GameObject* canvasObject = canvasRect->gameObject();
    auto* canvas = canvasObject->AddComponent<Engine::Canvas>();
    canvas->SetRenderMode(Engine::RenderMode::ScreenSpaceCamera);
    canvas->SetWorldCamera(camera);
    // Has to lie between the camera's clip planes, 0.3 and 1000, or the canvas would not be drawn.
    canvas->SetPlaneDistance(100.0f);
    auto* scaler = canvasObject->AddComponent<Engine::CanvasScaler>();
    scaler->SetUiScaleMode(Engine::CanvasScaler::ScaleMode::ScaleWithScreenSize);
    scaler->SetReferenceResolution(Vector2(kReferenceWidth, kReferenceHeight));
    scaler->SetScreenMatchMode(Engine::CanvasScaler::ScreenMatchMode::MatchWidthOrHeight);
    // 1 means that height alone decides the scale. A 1920 x 1080 screen gets 1080 / 1536 = 0.703,
    // which makes the canvas 2730.7 units wide, while its height stays 1536 on every screen.
    scaler->SetMatchWidthOrHeight(1.0f);
    canvasObject->AddComponent<Engine::GraphicRaycaster>();

    // The order of these calls is the drawing order. The fade layer comes after the buttons and
    // the tooltip and so covers them; the loading bar comes last and stays visible over the fade
    // layer.
    UI::PopupButtons* buttons = MakePopupButtonRow(canvasRect);
    buttons->player = options.player;
    Hint* hint = MakeHint(canvasRect, options.fonts);
    Engine::CanvasGroup* fade = MakeFadeScreen(canvasRect);
    Engine::Slider* slider = nullptr;
    Engine::CanvasGroup* loadingBar = MakeLoadingBar(canvasRect, slider);

    // Added to the root, which stays active, while the parts that HUD shows and hides are separate
    // objects below it.
    auto* hud = root->AddComponent<HUD>();
    hud->player = options.player;
    hud->canvas = canvas;
    hud->loadingProgressHud = loadingBar;
    hud->fadeScreen = fade;
    hud->loadingProgress = slider;
    hud->popupButtons = buttons;
    hud->hint = hint;
    return hud;
}

}  // namespace ZozuVeradi
