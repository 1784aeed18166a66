#pragma once

#include <string>
#include <string_view>

#include "foundation/formats/Value.h"

namespace ZozuVeradi::Actions {

// BookData::String written into `out` in place: the text under `key`, or empty for a missing
// key or a value of another kind (noted to an audit as BookData::String does). Settings are
// read once into fresh objects, and a temporary would copy each text twice.
void ReadText(std::string& out, const MapPtr& map, std::string_view key);

}  // namespace ZozuVeradi::Actions
