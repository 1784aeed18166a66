#include "player/tree/ActionFactory.h"

#include <array>
#include <string>
#include <utility>

#include "engine/core/Log.h"

namespace ZozuVeradi {

namespace {

constexpr std::array<ActionFactory::TypeInfo, 58> kTypes{{
    {"Animate", "ZozuVeradi.Actions.AnimateAction"},
    {"Audio", "ZozuVeradi.Actions.AudioAction"},
    {"Camera", "ZozuVeradi.Actions.CameraAction"},
    {"CameraZone", "ZozuVeradi.Actions.CameraZoneAction"},
    {"ChangeScene", "ZozuVeradi.Actions.ChangeSceneAction"},
    {"CheckDirection", "ZozuVeradi.Actions.CheckDirectionAction"},
    {"Coloring", "ZozuVeradi.Actions.ColoringAction"},
    {"Component", "ZozuVeradi.Actions.ComponentAction"},
    {"ComponentIn", "ZozuVeradi.Actions.ComponentInAction"},
    {"ComponentOut", "ZozuVeradi.Actions.ComponentOutAction"},
    {"Condition", "ZozuVeradi.Actions.ConditionAction"},
    {"Counter", "ZozuVeradi.Actions.CounterAction"},
    {"CustomComplete", "ZozuVeradi.Actions.CustomCompleteAction"},
    {"Dispatcher", "ZozuVeradi.Actions.DispatcherAction"},
    {"Drag", "ZozuVeradi.Actions.DragAction"},
    {"DragPath", "ZozuVeradi.Actions.DragPathAction"},
    {"Glow", "ZozuVeradi.Actions.GlowAction"},
    {"Group", "ZozuVeradi.Actions.GroupAction"},
    {"HideShow", "ZozuVeradi.Actions.HideShowAction"},
    {"Influence", "ZozuVeradi.Actions.InfluenceAction"},
    {"Instantiate", "ZozuVeradi.Actions.InstantiateAction"},
    {"InstantiateGroup", "ZozuVeradi.Actions.InstantiateGroupAction"},
    {"Karaoke", "ZozuVeradi.Actions.KaraokeAction"},
    {"MazeOnCollision", "ZozuVeradi.Actions.MazeOnCollisionAction"},
    {"MazeOnComplete", "ZozuVeradi.Actions.MazeOnCompleteAction"},
    {"MazeOnSolve", "ZozuVeradi.Actions.MazeOnSolveAction"},
    {"MazeToggleCollision", "ZozuVeradi.Actions.MazeToggleCollisionAction"},
    {"Popup", "ZozuVeradi.Actions.PopupAction"},
    {"PopupComplete", "ZozuVeradi.Actions.PopupCompleteAction"},
    {"Random", "ZozuVeradi.Actions.RandomAction"},
    {"ResetScene", "ZozuVeradi.Actions.ResetSceneAction"},
    {"Scenario", "ZozuVeradi.Actions.ScenarioAction"},
    {"ScreenTap", "ZozuVeradi.Actions.ScreenTapAction"},
    {"SendMessage", "ZozuVeradi.Actions.SendMessageAction"},
    {"Sender", "ZozuVeradi.Actions.SenderAction"},
    {"Sequence", "ZozuVeradi.Actions.SequenceAction"},
    {"SetBrush", "ZozuVeradi.Actions.SetBrushAction"},
    {"SetColor", "ZozuVeradi.Actions.SetColorAction"},
    {"SetParent", "ZozuVeradi.Actions.SetParentAction"},
    {"Swipe", "ZozuVeradi.Actions.SwipeAction"},
    {"Timer", "ZozuVeradi.Actions.TimerAction"},
    {"Transform", "ZozuVeradi.Actions.TransformAction"},
    {"Trigger", "ZozuVeradi.Actions.TriggerAction"},
    {"Tunnel", "ZozuVeradi.Actions.TunnelAction"},
    {"UITextState", "ZozuVeradi.Actions.UITextStateAction"},
    {"Video", "ZozuVeradi.Actions.VideoAction"},
    {"Volume", "ZozuVeradi.Actions.VolumeAction"},
    {"ChangeLanguage", "ZozuVeradi.Actions.ChangeLocaleAction"},
    {"Move", "ZozuVeradi.Actions.MoveByPathAction"},
    {"Particle", "ZozuVeradi.Actions.ParticlesAction"},
    {"ReceiverMessage", "ZozuVeradi.Actions.MessageReceiverAction"},
    {"SceneAction", "ZozuVeradi.Actions.SceneAction"},
    {"TakeScreenShot", "ZozuVeradi.Actions.ScreenshotAction"},
    {"TapTween", "ZozuVeradi.Actions.TapAction"},
    {"TimeLine", "ZozuVeradi.Actions.TimelineAction"},
    {"TimeLinePlayer", "ZozuVeradi.Actions.TimelineControlsAction"},
    {"ToolTip", "ZozuVeradi.Actions.HintAction"},
    {"Url", "ZozuVeradi.Actions.OpenURL"},
}};

int IndexOf(std::string_view typeName) {
    for (std::size_t i = 0; i < kTypes.size(); ++i)
        if (kTypes[i].typeName == typeName) return static_cast<int>(i);
    return -1;
}

std::array<ActionFactory::Creator, kTypes.size()>& Creators() {
    static std::array<ActionFactory::Creator, kTypes.size()> creators;
    return creators;
}

}  // namespace

std::span<const ActionFactory::TypeInfo> ActionFactory::Types() { return kTypes; }

const ActionFactory::TypeInfo* ActionFactory::Find(std::string_view typeName) {
    int i = IndexOf(typeName);
    return i < 0 ? nullptr : &kTypes[static_cast<std::size_t>(i)];
}

bool ActionFactory::Register(std::string_view typeName, Creator creator) {
    int i = IndexOf(typeName);
    if (i < 0) return false;
    Creators()[static_cast<std::size_t>(i)] = std::move(creator);
    return true;
}

void ActionFactory::Unregister(std::string_view typeName) {
    int i = IndexOf(typeName);
    if (i >= 0) Creators()[static_cast<std::size_t>(i)] = nullptr;
}

bool ActionFactory::IsRegistered(std::string_view typeName) {
    int i = IndexOf(typeName);
    return i >= 0 && static_cast<bool>(Creators()[static_cast<std::size_t>(i)]);
}

std::shared_ptr<Actions::BaseAction> ActionFactory::Create(std::string_view typeName) {
    int i = IndexOf(typeName);
    if (i < 0) return nullptr;
    const Creator& make = Creators()[static_cast<std::size_t>(i)];
    if (!make) {
        Engine::Log::Error(std::string("Not Implemented: ") + kTypes[static_cast<std::size_t>(i)].className);
        return nullptr;
    }
    return make();
}

}  // namespace ZozuVeradi
