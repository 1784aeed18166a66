#pragma once

#include <map>
#include <memory>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/input/PointerEventData.h"
#include "engine/input/RaycastResult.h"

namespace Engine {

class BaseRaycaster;

// Turns the polled pointer input into UI events once per frame (after Start, before Update):
// it asks every enabled raycaster what lies under each pointer, orders the hits (camera depth,
// then the raycasters' priorities, then sorting order, graphic depth and distance) and sends
// press, release, click, potential drag, begin drag, drag, end drag, drop, enter and exit to
// the first handler upward from the top hit. Touches are used while any finger is down,
// otherwise the mouse. Disabling the event system blocks all UI input (hovered objects get
// their exit; a press in progress gets no release).
class EventSystem : public Behaviour {
public:
    EventSystem();
    ~EventSystem() override;

    // The event system that was enabled last and still is on; when none is on, the one that was
    // switched on last (so that code that switched input off can switch it on again).
    static EventSystem* current();

    int pixelDragThreshold() const { return pixelDragThreshold_; }
    void SetPixelDragThreshold(int pixels) { pixelDragThreshold_ = pixels; }

    GameObject* currentSelectedGameObject() const { return selected_.Get(); }
    // Sends deselect to the old and select to the new object.
    void SetSelectedGameObject(GameObject* go, BaseEventData* eventData = nullptr);
    bool alreadySelecting() const { return selecting_; }

    // The hits of every raycaster for this pointer, ordered, each with its index set.
    void RaycastAll(const PointerEventData& eventData, std::vector<RaycastResult>& results);
    // True when the pointer (-1 mouse, else a finger id) is over an object some raycaster sees.
    bool IsPointerOverGameObject(int pointerId = PointerEventData::kMouseLeftId) const;
    // Data of a tracked pointer, or nullptr.
    PointerEventData* GetPointerData(int pointerId) const;

    // One pass of input handling (the frame hook calls it).
    void Process();

    void OnEnable() override;
    void OnDisable() override;

    // The merge order of two hits: true when a goes before b.
    static bool RaycastLess(const RaycastResult& a, const RaycastResult& b);

private:
    void ProcessPass();
    PointerEventData& PointerData(int id, bool& created);
    void ProcessMouse();
    void ProcessTouches();
    void ProcessPress(PointerEventData& data, bool pressed, bool released, bool touch);
    void ProcessMove(PointerEventData& data);
    void ProcessDrag(PointerEventData& data);
    void HandlePointerExitAndEnter(PointerEventData& data, GameObject* newEnter);
    void DeselectIfSelectionChanged(GameObject* currentOver, BaseEventData& data);
    void Raycast(PointerEventData& data);
    void RemovePointer(int id);
    void ClearPointers();

    int pixelDragThreshold_ = 10;
    Ref<GameObject> selected_;
    bool selecting_ = false;
    bool processing_ = false;
    bool pendingClear_ = false;
    std::map<int, std::unique_ptr<PointerEventData>> pointers_;
    std::vector<RaycastResult> cache_;
};

}  // namespace Engine
