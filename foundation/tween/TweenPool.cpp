/*
 * Files a tween under its run-time class, whose slots are allocated on that class's first Put.
 */
#include "foundation/tween/Tween.h"

bool Tween::Pool<void>::Put(TweenPtr t) {
    if (!t) return false;
    PoolItem& item = pool[std::type_index(typeid(*t))];
    if (item.items.empty()) item.items.resize(static_cast<std::size_t>(poolSize));
    if (item.count >= static_cast<int>(item.items.size())) return false;
    item.items[static_cast<std::size_t>(item.count++)] = std::move(t);
    return true;
}
