#include "player/assets/FontUpdateTracker.h"

#include <algorithm>

#include "engine/text/Font.h"

namespace ZozuVeradi::UI {

std::map<const Engine::Font*, std::vector<ITextTrack*>>& FontUpdateTracker::m_Tracked() {
    static std::map<const Engine::Font*, std::vector<ITextTrack*>> tracked;
    return tracked;
}

void FontUpdateTracker::TrackText(ITextTrack* t) {
    if (!t) return;
    Engine::Font* f = t->GetFont();
    if (!f) return;
    auto& tracked = m_Tracked();
    auto it = tracked.find(f);
    if (it == tracked.end()) {
        if (tracked.empty() && !listening_) {
            subscription_ = Engine::Font::textureRebuilt().Add([](Engine::Font* font) { RebuildForFont(font); });
            listening_ = true;
        }
        it = tracked.emplace(f, std::vector<ITextTrack*>{}).first;
    }
    std::vector<ITextTrack*>& list = it->second;
    if (std::find(list.begin(), list.end(), t) == list.end()) list.push_back(t);
}

void FontUpdateTracker::UntrackText(ITextTrack* t) {
    if (!t) return;
    Engine::Font* f = t->GetFont();
    if (!f) return;
    auto& tracked = m_Tracked();
    auto it = tracked.find(f);
    if (it == tracked.end()) return;
    std::vector<ITextTrack*>& list = it->second;
    list.erase(std::remove(list.begin(), list.end(), t), list.end());
    if (!list.empty()) return;
    tracked.erase(it);
    if (tracked.empty() && listening_) {
        Engine::Font::textureRebuilt().Remove(subscription_);
        subscription_ = {};
        listening_ = false;
    }
}

void FontUpdateTracker::RebuildForFont(Engine::Font* f) {
    auto& tracked = m_Tracked();
    auto it = tracked.find(f);
    if (it == tracked.end()) return;
    // A snapshot: elements may unregister themselves while they are told.
    const std::vector<ITextTrack*> list = it->second;
    for (ITextTrack* t : list) t->FontTextureChanged();
}

bool FontUpdateTracker::IsListening() { return listening_; }

std::size_t FontUpdateTracker::TrackedCount(const Engine::Font* f) {
    auto& tracked = m_Tracked();
    auto it = tracked.find(f);
    return it == tracked.end() ? 0 : it->second.size();
}

}  // namespace ZozuVeradi::UI
