#pragma once

#include <utility>

#include "engine/core/App.h"

namespace Engine {

// A value of which every App holds its own, declared where a static would be:
//
//   static inline Engine::AppLocal<Engine::Ref<Player>, Player> instance;
//
// It reads and writes like the value itself (assignment, Get() of a Ref, *, a test for
// truth, reset()), always on the current App's copy, which goes away with that App. Without
// an App it reads as a default value and ignores writes. `Tag` tells apart two of the same
// type. Main thread only.
template <class T, class Tag>
class AppLocal {
public:
    const T& value() const {
        if (App* app = App::Current()) return app->Get<Slot>().value;
        static const T none{};
        return none;
    }

    template <class U>
    AppLocal& operator=(U&& v) {
        if (App* app = App::Current()) app->Get<Slot>().value = std::forward<U>(v);
        return *this;
    }

    explicit operator bool() const { return static_cast<bool>(value()); }
    decltype(auto) operator*() const { return *value(); }
    auto Get() const { return value().Get(); }
    void reset() {
        if (App* app = App::Current()) app->Get<Slot>().value.reset();
    }

private:
    struct Slot {
        T value{};
    };
};

}  // namespace Engine
