/*
 * Fades the loading bar and the fade layer by tweening canvas group alpha, and passes popup-button
 * and tooltip calls on to the components it refers to. Both fades go through Fade, which first
 * stops the group's earlier fade by its tag, so the latest call wins.
 */
#include "player/hud/HUD.h"

#include "engine/core/CloneMap.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Slider.h"
#include "foundation/tween/Tween.h"
#include "player/hud/Hint.h"
#include "player/Player.h"
#include "player/hud/PopupButtons.h"

namespace ZozuVeradi {

void HUD::RemapReferences(const Engine::CloneMap& map) {
    map.Remap(canvas);
    map.Remap(loadingProgressHud);
    map.Remap(fadeScreen);
    map.Remap(loadingProgress);
    map.Remap(popupButtons);
    map.Remap(hint);
}

std::string HUD::FadeTag(const Engine::CanvasGroup* group) {
    return "fade" + std::to_string(group ? group->GetInstanceID() : 0);
}

void HUD::Fade(Engine::CanvasGroup* group, bool in) {
    if (!group) return;
    const std::string tag = FadeTag(group);
    // Comes before the early returns: a fade out that has not yet lowered alpha from 1 would
    // otherwise run on and deactivate a group that was just asked to show.
    Tween::Stop(Tween::Key(group), tag);

    Engine::GameObject* go = group->gameObject();
    if (in) {
        if (go->activeSelf() && group->alpha() == 1.0f) return;
        if (!go->activeSelf()) {
            // Set before activation, so the group does not flash up at an old opacity.
            group->SetAlpha(0.0f);
            go->SetActive(true);
        }
    } else if (!go->activeSelf()) {
        return;
    }

    Engine::Ref<Engine::CanvasGroup> g(group);
    auto tween = Tween::Value(kFadeTime);
    // Starts from the current alpha, so a fade reversed at 0.4 goes on from 0.4 without a jump,
    // still over the full kFadeTime.
    tween->From(group->alpha()).To(in ? 1.0f : 0.0f).Target(group).Tags({tag}).OnUpdate([g](float a) {
        if (Engine::CanvasGroup* cg = g.Get()) cg->SetAlpha(a);
    });
    if (!in) {
        tween->OnComplete([g] {
            if (Engine::CanvasGroup* cg = g.Get()) cg->gameObject()->SetActive(false);
        });
    }
    tween->Start();
}

void HUD::SetLoading(bool loading) { Fade(loadingProgressHud.Get(), loading); }

void HUD::SetLoadingProgress(float progress) {
    if (Engine::Slider* s = loadingProgress.Get()) s->SetValue(progress);
}

void HUD::SetFadeScreen(bool visible) { Fade(fadeScreen.Get(), visible); }

void HUD::Initialize() {
    if (UI::PopupButtons* buttons = popupButtons.Get()) buttons->Initialize();
}

void HUD::Unload() {
    if (UI::PopupButtons* buttons = popupButtons.Get()) buttons->Unload();
}

void HUD::HideHint() {
    if (Hint* h = hint.Get()) h->Hide();
}

}  // namespace ZozuVeradi
