/*
 * Resolves the listed ids first and touches the pages only if at least one names a scene; the
 * flags are then set and the page list is rebuilt from them.
 */
#include "player/actions/ScenarioAction.h"

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "player/tree/Project.h"
#include "player/tree/Scene.h"

namespace ZozuVeradi::Actions {

namespace {

bool KeptByRating(const Scene& scene) {
    return scene.filter == Scene::Filter::RateBefore || scene.filter == Scene::Filter::RateAfter;
}

}  // namespace

void ScenarioAction::Start() {
    Project* book = project.Get();
    if (book && targetObjectIds && !targetObjectIds->empty()) {
        std::vector<Scene*> chosen;
        for (int32_t sceneId : *targetObjectIds)
            if (Scene* s = book->GetScene(sceneId)) chosen.push_back(s);
        if (chosen.empty()) {
            Engine::Log::Error("Scenario " + std::to_string(id) +
                               " names no scene of the book; the pages are left as they are");
        } else {
            // Disabling runs before enabling, so a listed scene ends up enabled. A rating scene
            // that is not listed keeps the state it had.
            for (const auto& ref : book->scenes)
                if (Scene* s = ref.Get(); s && !KeptByRating(*s)) s->isEnabled = false;
            for (Scene* s : chosen) s->isEnabled = true;
            book->UpdatePages();
        }
    }
    // Fires also when the list was empty or refused.
    InvokeRelations("Start");
}

}  // namespace ZozuVeradi::Actions
