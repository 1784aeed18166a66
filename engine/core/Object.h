#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace Engine {

class Object;

namespace detail {
// Shared by an object and every Ref to it; `object` is cleared when the object is destroyed.
// A 16-byte pooled block counted by the TokenPtrs that hold it. The count is atomic, as a
// shared_ptr's would be, so that a handle may still be dropped on another thread.
struct ObjectToken {
    Object* object = nullptr;
    std::atomic<std::uint32_t> holders{1};
};

// Owning pointer to a token: copies share it, and the last one gives the block back.
class TokenPtr {
public:
    TokenPtr() = default;
    TokenPtr(std::nullptr_t) {}
    TokenPtr(const TokenPtr& o) noexcept : token_(o.token_) {
        if (token_) token_->holders.fetch_add(1, std::memory_order_relaxed);
    }
    TokenPtr(TokenPtr&& o) noexcept : token_(std::exchange(o.token_, nullptr)) {}
    TokenPtr& operator=(TokenPtr o) noexcept {
        std::swap(token_, o.token_);
        return *this;
    }
    ~TokenPtr() { reset(); }

    // A new token, held by this pointer alone.
    static TokenPtr Make();

    ObjectToken* get() const { return token_; }
    ObjectToken* operator->() const { return token_; }
    explicit operator bool() const { return token_ != nullptr; }
    friend bool operator==(const TokenPtr& a, const TokenPtr& b) { return a.token_ == b.token_; }
    friend bool operator==(const TokenPtr& a, std::nullptr_t) { return a.token_ == nullptr; }
    void reset() noexcept {
        if (token_ && token_->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) Free(token_);
        token_ = nullptr;
    }

private:
    explicit TokenPtr(ObjectToken* t) : token_(t) {}
    static void Free(ObjectToken* t) noexcept;
    ObjectToken* token_ = nullptr;
};

// Raw pointers to objects that a running call goes through while callbacks it makes may
// destroy some of them: destroying an object clears every entry that names it, and Get
// reads null for an object destroyed or merely invalidated, as a Ref would. Lives on the
// stack of that call, on one thread, and needs no token, so it is cheaper than a Ref when
// nothing keeps the handle afterwards.
class DestroyWatch {
public:
    DestroyWatch(Object** items, std::size_t count);
    explicit DestroyWatch(Object* one) : DestroyWatch(&one_, 1) { one_ = one; }
    ~DestroyWatch();
    DestroyWatch(const DestroyWatch&) = delete;
    DestroyWatch& operator=(const DestroyWatch&) = delete;

    inline Object* Get(std::size_t i = 0) const;

private:
    friend class ::Engine::Object;
    // Called by every object's destructor.
    static void Forget(const Object* gone);

    Object** items_;
    std::size_t count_;
    DestroyWatch* next_;
    Object* one_ = nullptr;
};
}  // namespace detail

// Base of everything that has an identity in the engine: game objects, components and
// engine-owned resources. Refs (engine/core/Ref.h) observe an object through its token.
class Object {
public:
    virtual ~Object();
    Object& operator=(const Object&) = delete;

    virtual const std::string& name() const { return name_; }
    virtual void SetName(std::string name) { name_ = std::move(name); }
    int GetInstanceID() const { return instanceId_; }
    // Readable name of the dynamic type, for log lines.
    std::string TypeName() const;

    // False once the object has been destroyed (its memory may already be gone for game
    // objects and components; this is for resources kept alive by other owners).
    bool IsAlive() const { return !invalidated_; }
    // Made on first use: most objects are never referenced, and a token per object was a
    // heap allocation each. Like Refs, meant for one thread at a time.
    const detail::TokenPtr& token() const {
        if (!token_) MakeToken();
        return token_;
    }

    // Game objects and components are destroyed at the end of the frame, or `delay` scaled
    // seconds later. Other objects get OnDestroyObject() at that point instead.
    static void Destroy(Object* obj, float delay = 0.0f);
    // At once; for tests and teardown. Never call it on the object whose callback is running.
    static void DestroyImmediate(Object* obj);
    // Moves a root game object (or the object of a component) out of its engine scene so
    // that loading another scene does not destroy it.
    static void DontDestroyOnLoad(Object* obj);

protected:
    Object();
    explicit Object(std::string name);
    // A copy gets a new identity and token; only the name is taken over.
    Object(const Object& other);

    // Called when a resource object (neither a game object nor a component) is destroyed.
    // The default only makes Refs to it read null; owners of GPU or audio memory release it here.
    virtual void OnDestroyObject();

    // Makes Refs read null. Called once, when the object is destroyed.
    void Invalidate() {
        invalidated_ = true;
        if (token_) token_->object = nullptr;
    }

private:
    friend class World;
    void MakeToken() const;

    std::string name_;
    int instanceId_;
    bool invalidated_ = false;
    mutable detail::TokenPtr token_;
};

inline Object* detail::DestroyWatch::Get(std::size_t i) const {
    Object* o = items_[i];
    return (o && o->IsAlive()) ? o : nullptr;
}

void Destroy(Object* obj, float delay = 0.0f);
void DestroyImmediate(Object* obj);
void DontDestroyOnLoad(Object* obj);

}  // namespace Engine
