/*
 * Puts together two separate canvas trees, one for the popup's content and one for the dimming,
 * and ties them together in a PopupCanvas component. Game boards come from makers that must be
 * added before Create runs, since Create calls those known at that moment and does not look again.
 * Both trees end up inactive.
 */
#include "player/switch/PopupCanvasFactory.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "player/Player.h"
#include "player/switch/PopupCanvas.h"
#include "player/tree/Constants.h"

namespace ZozuVeradi {

namespace {

using Engine::GameObject;
using Engine::RectTransform;
using Engine::Vector2;

// Drawn only by the popup camera, whose layer it shares.
constexpr int kLayer = static_cast<int>(Constants::Layer::Popup);

RectTransform* MakeRect(const std::string& name, Engine::Transform* parent) {
    GameObject* go = GameObject::Create<RectTransform>(name, parent);
    go->SetLayer(kLayer);
    // The cast holds because the object was created with a RectTransform as its transform.
    return static_cast<RectTransform*>(go->transform());
}


Engine::Canvas* MakeCanvas(RectTransform* rt, int sortingOrder) {
    GameObject* go = rt->gameObject();
    auto* canvas = go->AddComponent<Engine::Canvas>();
    canvas->SetRenderMode(Engine::RenderMode::ScreenSpaceCamera);
    canvas->SetPlaneDistance(100.0f);
    canvas->SetSortingOrder(sortingOrder);
    auto* scaler = go->AddComponent<Engine::CanvasScaler>();
    scaler->SetUiScaleMode(Engine::CanvasScaler::ScaleMode::ScaleWithScreenSize);
    scaler->SetReferenceResolution(Vector2(PopupCanvasFactory::kReferenceWidth, PopupCanvasFactory::kReferenceHeight));
    scaler->SetScreenMatchMode(Engine::CanvasScaler::ScreenMatchMode::MatchWidthOrHeight);
    // A match of 1 scales by height alone: a 1920 x 1080 screen has scale 1080 / 1536, about
    // 0.703, and so a layout about 2731 units wide and 1536 high.
    scaler->SetMatchWidthOrHeight(1.0f);
    return canvas;
}

// A static inside the function is built on first use, so makers can be added from other files'
// static initialisers whatever order these run in.
std::vector<PopupCanvasFactory::BoardMaker>& BoardMakers() {
    static std::vector<PopupCanvasFactory::BoardMaker> makers;
    return makers;
}

}  // namespace

void PopupCanvasFactory::AddBoardMaker(BoardMaker maker) {
    auto& makers = BoardMakers();
    // Null makers are ignored, and adding the same function twice still makes one board.
    if (maker && std::find(makers.begin(), makers.end(), maker) == makers.end()) makers.push_back(maker);
}

PopupCanvas* PopupCanvasFactory::Create(Player* player) {
    // Without a player both canvases get a null parent, and the makers are handed a null player.
    Engine::Transform* parent = player ? player->transform() : nullptr;

    RectTransform* canvasRect = MakeRect("PopupCanvas", parent);
    Engine::Canvas* canvas = MakeCanvas(canvasRect, 0);
    canvasRect->gameObject()->AddComponent<Engine::GraphicRaycaster>();
    // The frame the games lay their boards out in.
    RectTransform* window = MakeRect("Window", canvasRect);
    window->FillParent();

    RectTransform* fadeRect = MakeRect("PopupFadeCanvas", parent);
    Engine::Canvas* fadeCanvas = MakeCanvas(fadeRect, kFadeSortingOrder);
    auto* fade = fadeRect->gameObject()->AddComponent<Engine::CanvasGroup>();
    // Starts fully transparent. The group's alpha multiplies that of the image: a fade of 0.5 over
    // the 0.6 of the dimming gives 0.3.
    fade->SetAlpha(0.0f);
    // The dimming takes no touches: the popup scene's own camera decides what a tap reaches.
    fade->SetBlocksRaycasts(false);
    fade->SetInteractable(false);
    RectTransform* dimRect = MakeRect("Dim", fadeRect);
    dimRect->FillParent();
    auto* dim = dimRect->gameObject()->AddComponent<Engine::UI::Image>();
    dim->SetColor(Engine::Color(0.0f, 0.0f, 0.0f, kDimAlpha));
    dim->SetRaycastTarget(false);

    auto* holder = canvasRect->gameObject()->AddComponent<PopupCanvas>();
    holder->canvas = canvas;
    holder->fadeCanvas = fadeCanvas;
    holder->fade = fade;
    holder->window = window;
    // Runs after the holder's canvases and window are set, so makers can use them, and before the
    // objects are switched off, so boards are built under an active canvas. The player's
    // popupCanvas is set only afterwards; a maker has to use the holder it is given.
    for (BoardMaker make : BoardMakers()) make(*holder, *window, player);
    canvasRect->gameObject()->SetActive(false);
    fadeRect->gameObject()->SetActive(false);
    if (player) player->setup.popupCanvas = holder;
    return holder;
}

}  // namespace ZozuVeradi
