/*
 * Keeps, for the current App, a list of text elements under each font and passes the engine's
 * atlas rebuilt event on to those of the font concerned. TrackText subscribes to the event with
 * the first element and UntrackText unsubscribes with the last. Both look the element up by the
 * font it reports at that moment, so an element has to be untracked before its font changes and
 * tracked again afterwards.
 */
#include "player/assets/FontUpdateTracker.h"

#include <algorithm>

#include "engine/core/App.h"
#include "engine/text/Font.h"

namespace ZozuVeradi::UI {

// Gives null without a current App. With make false nothing is created, so queries and untracking
// leave an App that never tracked text as it was.
FontUpdateTracker::Tracked* FontUpdateTracker::State(bool make) {
    Engine::App* app = Engine::App::Current();
    if (!app) return nullptr;
    return make ? &app->Get<Tracked>() : app->Find<Tracked>();
}

// Covers an App that ends while elements are still registered, when UntrackText has not removed
// the subscription.
FontUpdateTracker::Tracked::~Tracked() {
    if (listening) Engine::Font::textureRebuilt().Remove(subscription);
}

void FontUpdateTracker::TrackText(ITextTrack* t) {
    if (!t) return;
    Engine::Font* f = t->GetFont();
    Tracked* state = State(true);
    if (!f || !state) return;
    auto& tracked = state->fonts;
    auto it = tracked.find(f);
    if (it == tracked.end()) {
        if (tracked.empty() && !state->listening) {
            state->subscription = Engine::Font::textureRebuilt().Add([](Engine::Font* font) { RebuildForFont(font); });
            state->listening = true;
        }
        it = tracked.emplace(f, std::vector<ITextTrack*>{}).first;
    }
    std::vector<ITextTrack*>& list = it->second;
    // The search keeps a second call from adding a duplicate, which would be told twice for one
    // rebuild.
    if (std::find(list.begin(), list.end(), t) == list.end()) list.push_back(t);
}

void FontUpdateTracker::UntrackText(ITextTrack* t) {
    if (!t) return;
    Engine::Font* f = t->GetFont();
    Tracked* state = State(false);
    if (!f || !state) return;
    auto& tracked = state->fonts;
    auto it = tracked.find(f);
    if (it == tracked.end()) return;
    std::vector<ITextTrack*>& list = it->second;
    list.erase(std::remove(list.begin(), list.end(), t), list.end());
    // With two elements under a font, the first removal stops here; the second empties the list
    // and drops the font's entry.
    if (!list.empty()) return;
    tracked.erase(it);
    if (tracked.empty() && state->listening) {
        Engine::Font::textureRebuilt().Remove(state->subscription);
        state->subscription = {};
        state->listening = false;
    }
}

void FontUpdateTracker::RebuildForFont(Engine::Font* f) {
    Tracked* state = State(false);
    if (!state) return;
    auto& tracked = state->fonts;
    auto it = tracked.find(f);
    if (it == tracked.end()) return;
    // A snapshot: elements may unregister themselves while they are told.
    const std::vector<ITextTrack*> list = it->second;
    for (ITextTrack* t : list) t->FontTextureChanged();
}

bool FontUpdateTracker::IsListening() {
    const Tracked* state = State(false);
    return state && state->listening;
}

std::size_t FontUpdateTracker::TrackedCount(const Engine::Font* f) {
    const Tracked* state = State(false);
    if (!state) return 0;
    auto it = state->fonts.find(f);
    return it == state->fonts.end() ? 0 : it->second.size();
}

}  // namespace ZozuVeradi::UI
