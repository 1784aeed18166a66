#pragma once

#include "foundation/tween/Tween.h"

#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

// A pool of tweens of one class: Get pops the last one put (or makes a new one
// with the creator), Put refuses when the pool is full.
template <class T>
class Tween::Pool {
public:
    using Creator = std::function<std::shared_ptr<T>()>;

    Pool(int size, Creator creator)
        : items(static_cast<std::size_t>(size > 0 ? size : 0)), callback(std::move(creator)) {}

    std::shared_ptr<T> Get() {
        if (count == 0) return callback ? callback() : nullptr;
        std::shared_ptr<T> t = std::move(items[static_cast<std::size_t>(--count)]);
        return t;
    }
    bool Put(std::shared_ptr<T> t) {
        if (count >= static_cast<int>(items.size())) return false;
        items[static_cast<std::size_t>(count++)] = std::move(t);
        return true;
    }

    std::vector<std::shared_ptr<T>> items;
    int count = 0;
    Creator callback;
};

// A pool of tweens keyed by their exact class, each class with `poolSize` slots.
template <>
class Tween::Pool<void> {
public:
    struct PoolItem {
        std::vector<TweenPtr> items;
        int count = 0;
    };

    explicit Pool(int size) : poolSize(size > 0 ? size : 0) {}

    // False (t not kept) when the slots of its class are full.
    bool Put(TweenPtr t);

    // The most recently put T, else the creator's result.
    template <class T>
    std::shared_ptr<T> Get(const std::function<std::shared_ptr<T>()>& creator) {
        auto it = pool.find(std::type_index(typeid(T)));
        if (it != pool.end() && it->second.count > 0) {
            PoolItem& item = it->second;
            TweenPtr t = std::move(item.items[static_cast<std::size_t>(--item.count)]);
            return std::static_pointer_cast<T>(t);
        }
        return creator ? creator() : nullptr;
    }

    std::unordered_map<std::type_index, PoolItem> pool;
    int poolSize;
};
