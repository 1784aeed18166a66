#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/input/EventInterfaces.h"

namespace Engine {

enum class EventTriggerType {
    PointerEnter = 0,
    PointerExit = 1,
    PointerDown = 2,
    PointerUp = 3,
    PointerClick = 4,
    Drag = 5,
    Drop = 6,
    Scroll = 7,
    UpdateSelected = 8,
    Select = 9,
    Deselect = 10,
    InitializePotentialDrag = 12,
    BeginDrag = 13,
    EndDrag = 14,
};

// A list of listeners for one kind of event. A listener may carry a key (owner, method) so
// that the same listener can be found and removed again, or added only once.
class TriggerEvent {
public:
    using Listener = std::function<void(BaseEventData&)>;
    struct Key {
        const void* owner = nullptr;
        int method = 0;
        bool operator==(const Key& o) const { return owner == o.owner && method == o.method; }
    };

    // Returns a handle for RemoveListener.
    std::uint64_t AddListener(Listener fn) { return AddListener(std::move(fn), Key{nullptr, 0}); }
    std::uint64_t AddListener(Listener fn, Key key);
    bool RemoveListener(std::uint64_t handle);
    // Removes every listener with this key (owner must be set); returns how many.
    int RemoveListener(Key key);
    bool HasListener(Key key) const;
    void RemoveAllListeners();
    int listenerCount() const;
    // Listeners added or removed while it runs take effect from the next Invoke.
    void Invoke(BaseEventData& data);

private:
    struct Entry {
        std::uint64_t id;
        Key key;
        Listener fn;
        bool removed = false;
    };
    std::vector<Entry> entries_;
    std::uint64_t next_ = 1;
    int running_ = 0;
    void Compact();
};

// Sends every kind of UI event that reaches its object to the listeners of the matching
// entry. Entries keep the order they were added in.
class EventTrigger : public Behaviour,
                     public IPointerEnterHandler,
                     public IPointerExitHandler,
                     public IPointerDownHandler,
                     public IPointerUpHandler,
                     public IPointerClickHandler,
                     public IInitializePotentialDragHandler,
                     public IBeginDragHandler,
                     public IDragHandler,
                     public IEndDragHandler,
                     public IDropHandler,
                     public IScrollHandler,
                     public ISelectHandler,
                     public IDeselectHandler,
                     public IUpdateSelectedHandler {
public:
    struct Entry {
        EventTriggerType eventID = EventTriggerType::PointerClick;
        TriggerEvent callback;
    };

    EventTrigger() = default;
    // Copies the entry kinds, not the listeners (they belong to their owners).
    EventTrigger(const EventTrigger& other);
    ENGINE_CLONEABLE(EventTrigger)

    std::vector<std::unique_ptr<Entry>>& triggers() { return triggers_; }
    const std::vector<std::unique_ptr<Entry>>& triggers() const { return triggers_; }
    // The first entry of the kind, or nullptr.
    Entry* Find(EventTriggerType type) const;
    // The first entry of the kind, appended when missing.
    Entry& GetOrAdd(EventTriggerType type);

    void OnPointerEnter(PointerEventData& e) override { Execute(EventTriggerType::PointerEnter, e); }
    void OnPointerExit(PointerEventData& e) override { Execute(EventTriggerType::PointerExit, e); }
    void OnPointerDown(PointerEventData& e) override { Execute(EventTriggerType::PointerDown, e); }
    void OnPointerUp(PointerEventData& e) override { Execute(EventTriggerType::PointerUp, e); }
    void OnPointerClick(PointerEventData& e) override { Execute(EventTriggerType::PointerClick, e); }
    void OnInitializePotentialDrag(PointerEventData& e) override { Execute(EventTriggerType::InitializePotentialDrag, e); }
    void OnBeginDrag(PointerEventData& e) override { Execute(EventTriggerType::BeginDrag, e); }
    void OnDrag(PointerEventData& e) override { Execute(EventTriggerType::Drag, e); }
    void OnEndDrag(PointerEventData& e) override { Execute(EventTriggerType::EndDrag, e); }
    void OnDrop(PointerEventData& e) override { Execute(EventTriggerType::Drop, e); }
    void OnScroll(PointerEventData& e) override { Execute(EventTriggerType::Scroll, e); }
    void OnSelect(BaseEventData& e) override { Execute(EventTriggerType::Select, e); }
    void OnDeselect(BaseEventData& e) override { Execute(EventTriggerType::Deselect, e); }
    void OnUpdateSelected(BaseEventData& e) override { Execute(EventTriggerType::UpdateSelected, e); }

private:
    void Execute(EventTriggerType type, BaseEventData& data);
    std::vector<std::unique_ptr<Entry>> triggers_;
};

}  // namespace Engine
