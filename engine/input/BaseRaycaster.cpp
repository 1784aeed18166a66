/*
 * Keeps the shared list of enabled raycasters, which OnEnable fills and OnDisable and the
 * destructor empty.
 */
#include "engine/input/BaseRaycaster.h"

#include <algorithm>

namespace Engine {
namespace {
std::vector<BaseRaycaster*>& Registry() {
    static std::vector<BaseRaycaster*> r;
    return r;
}
}  // namespace

BaseRaycaster::~BaseRaycaster() {
    auto& r = Registry();
    r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

const std::vector<BaseRaycaster*>& BaseRaycaster::all() { return Registry(); }

void BaseRaycaster::OnEnable() {
    auto& r = Registry();
    // The search keeps a repeated OnEnable from listing, and so casting, a raycaster twice.
    if (std::find(r.begin(), r.end(), this) == r.end()) r.push_back(this);
}

void BaseRaycaster::OnDisable() {
    auto& r = Registry();
    r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

}  // namespace Engine
