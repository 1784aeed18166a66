/*
 * Reads a text setting into the caller's string and tells an active audit what was read.
 */
#include "player/actions/SettingsText.h"

#include "player/tree/BookData.h"

namespace ZozuVeradi::Actions {

void ReadText(std::string& out, const MapPtr& map, std::string_view key) {
    const Value* v = BookData::Find(map, key);
    if (v && v->IsString()) {
        out.assign(v->AsString());
        // The map can be dereferenced because a value was found in it.
        if (BookData::Audit* a = BookData::Audit::Active()) [[unlikely]]
            a->ReadText(*map, key, out);
        return;
    }
    if (v) BookData::NoteWrongKind(map, key, "text", *v);
    // Old contents are dropped; a missing key is not noted.
    out.clear();
}

}  // namespace ZozuVeradi::Actions
