#pragma once

#include <concepts>
#include <memory>
#include <typeindex>
#include <utility>
#include <vector>

namespace Engine {

class App;

// The services an App owns (audio, tweens, queues, counters...), one of each type, made on
// first use and destroyed in reverse order of creation when the App goes away. A service
// that needs another one asks for it in its constructor, so it is made first and outlives
// the one that uses it. A type is built from App& when it has such a constructor.
class SystemRegistry {
public:
    explicit SystemRegistry(App& app) : app_(app) {}
    ~SystemRegistry() { Clear(); }
    SystemRegistry(const SystemRegistry&) = delete;
    SystemRegistry& operator=(const SystemRegistry&) = delete;

    template <class T>
    T* Find() const {
        for (const auto& e : entries_)
            if (e.type == typeid(T)) return static_cast<T*>(e.object.get());
        return nullptr;
    }

    template <class T>
    T& Get() {
        if (T* found = Find<T>()) return *found;
        std::unique_ptr<T> made;
        if constexpr (std::constructible_from<T, App&>) made = std::make_unique<T>(app_);
        else made = std::make_unique<T>();
        // The constructor may have made other systems (or, through them, this one).
        if (T* found = Find<T>()) return *found;
        T* raw = made.get();
        entries_.push_back(Entry{typeid(T), Holder(made.release(), [](void* p) { delete static_cast<T*>(p); })});
        return *raw;
    }

    std::size_t size() const { return entries_.size(); }

    // Newest first. A destructor may still reach the older systems; one it makes anew is
    // destroyed in turn.
    void Clear() {
        while (!entries_.empty()) {
            Holder last = std::move(entries_.back().object);
            entries_.pop_back();
            last.reset();
        }
    }

private:
    using Holder = std::unique_ptr<void, void (*)(void*)>;
    struct Entry {
        std::type_index type;
        Holder object;
    };
    App& app_;
    std::vector<Entry> entries_;
};

}  // namespace Engine
