/*
 * Reads the "scene" key as an integer, with -1 as the fallback.
 */
#include "player/actions/SceneIdSettings.h"

#include "player/tree/BookData.h"

namespace ZozuVeradi::Actions {

SceneIdSettings SceneIdSettings::Read(const MapPtr& data, const BaseAction&) {
    return {BookData::Int(data, "scene", -1)};
}

}  // namespace ZozuVeradi::Actions
