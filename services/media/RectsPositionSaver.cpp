/*
 * Copies the layout values of a list of UI rectangles and later writes them back. The list and the
 * snapshot are matched by index, so the list must keep its order between SaveProperties and
 * RevertRects. Reverting with a list but no snapshot changes no rectangle and still updates the
 * canvases.
 */
#include "services/media/RectsPositionSaver.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace NuvoraCore::Utils::RectSaver {

void RectsPositionSaver::SaveProperties() {
    if (!rectTransforms || rectTransforms->empty() || !rectTransforms->front()) {
        std::vector<Engine::Ref<Engine::RectTransform>> all;
        Engine::GameObject::ForEach([&](Engine::GameObject* go) {
            if (auto* rect = dynamic_cast<Engine::RectTransform*>(go->transform()))
                all.emplace_back(rect);
            return true;
        }, false);
        rectTransforms = std::move(all);
    }
    std::vector<RectProperty> saved;
    saved.reserve(rectTransforms->size());
    for (const auto& ref : *rectTransforms) {
        // A rectangle that is gone still gets a zeroed entry, so the entries after it keep their
        // index.
        RectProperty p{};
        if (Engine::RectTransform* r = ref.Get()) {
            const Engine::Vector3 a3 = r->anchoredPosition3D();
            p = RectProperty{r->pivot(),     r->anchoredPosition(), r->anchorMax(),
                             r->anchorMin(), r->offsetMax(),        r->offsetMin(),
                             r->sizeDelta(), Engine::Vector2(a3.x, a3.y)};
        }
        saved.push_back(p);
    }
    canvasProperties = std::move(saved);
}

void RectsPositionSaver::RevertRects() {
    if (!rectTransforms)
        return;
    // The list can have changed length since the save, so the shorter one sets the bound: 5
    // rectangles with 3 snapshots restore the first 3.
    const std::size_t n = std::min(rectTransforms->size(), canvasProperties.size());
    for (std::size_t i = 0; i < n; ++i) {
        Engine::RectTransform* r = (*rectTransforms)[i].Get();
        if (!r)
            continue;
        const RectProperty& p = canvasProperties[i];
        r->SetPivot(p.pivot);
        r->SetAnchoredPosition(p.anchoredPosition);
        r->SetAnchorMax(p.anchorMax);
        r->SetAnchorMin(p.anchorMin);
        r->SetOffsetMax(p.offsetMax);
        r->SetOffsetMin(p.offsetMin);
        r->SetSizeDelta(p.sizeDelta);
        // Written with z = 0, since the snapshot holds no depth.
        r->SetAnchoredPosition3D(Engine::Vector3(p.anchoredPosition3D.x, p.anchoredPosition3D.y, 0.0f));
    }
    Engine::Canvas::ForceUpdateCanvases();
}

} // namespace NuvoraCore::Utils::RectSaver
