#pragma once

#include <type_traits>
#include <unordered_map>

#include "engine/core/Object.h"
#include "engine/core/Ref.h"

namespace Engine {

// Original -> copy for every game object and component of a hierarchy copied by Instantiate.
// Components use it in RemapReferences to point their Refs at the copies.
class CloneMap {
public:
    void Add(const Object* original, Object* copy) { map_[original] = copy; }
    // The copy of `original`, or null when it is not part of the copied hierarchy.
    Object* Find(const Object* original) const {
        auto it = map_.find(original);
        return it == map_.end() ? nullptr : it->second;
    }
    // The copy of p when p lies inside the copied hierarchy, else p itself.
    template <class T>
    T* Remap(T* p) const {
        if (!p) return p;
        const Object* o = nullptr;
        if constexpr (std::is_base_of_v<Object, T>) o = p;
        else o = dynamic_cast<const Object*>(p);
        Object* c = o ? Find(o) : nullptr;
        if (!c) return p;
        T* t = dynamic_cast<T*>(c);
        return t ? t : p;
    }
    template <class T>
    void Remap(Ref<T>& ref) const {
        if (T* p = ref.Get()) ref = Remap(p);
    }
    std::size_t size() const { return map_.size(); }

private:
    std::unordered_map<const Object*, Object*> map_;
};

}  // namespace Engine
