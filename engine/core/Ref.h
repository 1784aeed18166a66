#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>

#include "engine/core/Object.h"

namespace Engine {

// Weak handle to an engine object (game object, component or any class derived from Object,
// or an interface implemented by one). Reads as null once the object is destroyed. Cheap to
// copy. Meant for the main thread: reading a Ref while another thread destroys the object
// is not safe.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) { Assign(p); }
    template <class U>
        requires std::is_convertible_v<U*, T*>
    Ref(const Ref<U>& other) : token_(other.token_), ptr_(other.ptr_) {}

    Ref& operator=(std::nullptr_t) { Reset(); return *this; }
    Ref& operator=(T* p) { Assign(p); return *this; }

    T* Get() const { return (token_ && token_->object) ? ptr_ : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool IsAlive() const { return Get() != nullptr; }
    // True when the Ref once pointed at an object that is gone now.
    bool WasDestroyed() const { return token_ && !token_->object; }
    void Reset() { token_.reset(); ptr_ = nullptr; }

    // dynamic_cast to another type; null when the object is gone or not a U.
    template <class U>
    Ref<U> As() const {
        Ref<U> r;
        if (T* p = Get()) {
            if (U* u = dynamic_cast<U*>(p)) {
                r.token_ = token_;
                r.ptr_ = u;
            }
        }
        return r;
    }

    template <class U>
    bool operator==(const Ref<U>& o) const { return Get() == o.Get(); }
    bool operator==(std::nullptr_t) const { return Get() == nullptr; }
    bool operator==(const T* p) const { return Get() == p; }

    const detail::TokenPtr& token() const { return token_; }

private:
    template <class U>
    friend class Ref;

    void Assign(T* p) {
        ptr_ = p;
        token_.reset();
        if (!p) return;
        const Object* o = nullptr;
        if constexpr (std::is_base_of_v<Object, T>) {
            o = p;
        } else {
            o = dynamic_cast<const Object*>(p);
        }
        if (o) token_ = o->token();
        else ptr_ = nullptr;
    }

    detail::TokenPtr token_;
    T* ptr_ = nullptr;
};

template <class T>
Ref<T> MakeRef(T* p) { return Ref<T>(p); }

}  // namespace Engine
