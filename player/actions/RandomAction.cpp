/*
 * Copies the "Random" relations into a list of its own on the first start that finds relations,
 * and keeps that list until Subscribe drops it. Each start then runs the base start, picks a
 * position, by an even draw or as the next in shuffled order, and invokes the chosen target. Every
 * draw comes from the one generator held by the current App.
 */
#include "player/actions/RandomAction.h"

#include <memory>
#include <utility>

#include "engine/core/App.h"
#include "player/tree/BookData.h"
#include "player/tree/Project.h"
#include "player/actions/ActionCycleGuard.h"

namespace ZozuVeradi::Actions {

std::mt19937& RandomAction::Source() { return Engine::App::RequireCurrent().Get<ActionRandomSource<RandomAction>>().source; }

void RandomAction::Seed(uint32_t seed) { Source().seed(seed); }

RandomSettings RandomSettings::Read(const MapPtr& data, const BaseAction&) {
    return RandomSettings{BookData::Bool(data, "unique", false)};
}

void RandomAction::Subscribe() {
    BaseAction::Subscribe();
    // Built from the relations on the first start; a clone builds its own.
    randomRelations.reset();
}

void RandomAction::Shuffle(int32_t fixed) {
    std::vector<Relation>& list = *randomRelations;
    const auto count = static_cast<int32_t>(list.size());
    if (count < 2) return;
    for (int32_t p = count - 1; p >= 1; --p) {
        std::uniform_int_distribution<int32_t> draw(0, p);
        const int32_t b = draw(Source());
        // Skipping any swap that touches the fixed position keeps its entry there while the others
        // still move.
        if (p == fixed || b == fixed) continue;
        std::swap(list[static_cast<std::size_t>(p)], list[static_cast<std::size_t>(b)]);
    }
}

void RandomAction::Start() {
    if (!randomRelations && relations) {
        randomRelations.emplace();
        for (const Relation& r : *relations)
            if (r.exitPoint == "Random") randomRelations->push_back(r);
        if (unique) {
            Shuffle(-1);
            uniqueIndex = 0;
        }
    }

    BaseAction::Start();

    if (!randomRelations || randomRelations->empty()) return;
    const auto count = static_cast<int32_t>(randomRelations->size());
    int32_t choice = 0;
    if (!unique) {
        std::uniform_int_distribution<int32_t> draw(0, count - 1);
        choice = draw(Source());
    } else {
        int32_t i = uniqueIndex;
        // A position outside the list starts over at 0.
        if (i < 0 || i >= count) i = 0;
        // The last turn of a cycle reshuffles the others around it. With A, B, C and i = 2, C is
        // played and stays at 2, so the next cycle opens with A or B. A single candidate simply
        // repeats.
        if (count == i + 1) Shuffle(i);
        choice = i;
        // Moved on before the target runs, so a target that starts this action again gets the next
        // candidate.
        uniqueIndex = (i + 1 >= count) ? 0 : i + 1;
    }

    // A copy: the target may start this action again and reshuffle the list.
    const Relation chosen = (*randomRelations)[static_cast<std::size_t>(choice)];
    std::shared_ptr<BaseAction> target;
    // A cached target that is gone is not looked up by id; the start then ends without running
    // anything.
    if (chosen.HasCachedAction()) target = chosen.action.lock();
    else if (Project* p = project.Get()) target = p->GetAction(chosen.actionId);
    if (!target) return;
    if (ActionCycleGuard::Admit()) target->InvokeMethod(chosen.inPoint);
}

}  // namespace ZozuVeradi::Actions
