/*
 * Fills the factories that turn type names into action objects. A constant table pairs each type
 * name with a class name and a maker function. RegisterAll lets the components and popups register
 * first, then declares the whole table to the action factory, then registers a maker for each name
 * that has none yet. Rows without a maker get a closure that builds a placeholder told the row's
 * class name. A new action kind needs its header included above and one row in the table.
 */
#include "player/actions/ActionTypes.h"

#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "player/tree/ActionFactory.h"
#include "player/actions/AnimateAction.h"
#include "player/actions/AudioAction.h"
#include "player/actions/ChangeLocaleAction.h"
#include "player/actions/ChangeSceneAction.h"
#include "player/actions/CameraAction.h"
#include "player/actions/CameraZoneAction.h"
#include "player/actions/ColoringAction.h"
#include "player/actions/ComponentAction.h"
#include "player/actions/ComponentInAction.h"
#include "player/actions/ComponentOutAction.h"
#include "player/actions/CheckDirectionAction.h"
#include "player/actions/ConditionAction.h"
#include "player/actions/CounterAction.h"
#include "player/actions/CustomCompleteAction.h"
#include "player/actions/DispatcherAction.h"
#include "player/actions/DragAction.h"
#include "player/actions/DragPathAction.h"
#include "player/actions/GlowAction.h"
#include "player/actions/GroupAction.h"
#include "player/actions/HideShowAction.h"
#include "player/actions/HintAction.h"
#include "player/actions/InfluenceAction.h"
#include "player/actions/InstantiateAction.h"
#include "player/actions/InstantiateGroupAction.h"
#include "player/actions/KaraokeAction.h"
#include "player/actions/MessageReceiverAction.h"
#include "player/actions/MoveByPathAction.h"
#include "player/actions/OpenURL.h"
#include "player/actions/ParticlesAction.h"
#include "player/actions/PlaceholderAction.h"
#include "player/actions/PopupAction.h"
#include "player/actions/PopupCompleteAction.h"
#include "player/actions/RandomAction.h"
#include "player/actions/ResetSceneAction.h"
#include "player/actions/ScenarioAction.h"
#include "player/actions/SceneAction.h"
#include "player/actions/ScreenshotAction.h"
#include "player/actions/SendMessageAction.h"
#include "player/actions/SenderAction.h"
#include "player/actions/ScreenTapAction.h"
#include "player/actions/SequenceAction.h"
#include "player/actions/SetBrushAction.h"
#include "player/actions/SetColorAction.h"
#include "player/actions/SetParentAction.h"
#include "player/actions/SwipeAction.h"
#include "player/actions/TapAction.h"
#include "player/actions/TimelineAction.h"
#include "player/actions/TimelineControlsAction.h"
#include "player/actions/TimerAction.h"
#include "player/actions/TransformAction.h"
#include "player/actions/TriggerAction.h"
#include "player/actions/TunnelAction.h"
#include "player/actions/UITextStateAction.h"
#include "player/actions/VideoAction.h"
#include "player/actions/VolumeAction.h"
#include "player/components/ComponentTypes.h"
#include "player/popups/PopupTypes.h"

namespace ZozuVeradi::Actions {

namespace {

// Gives the makers one common signature, so that their addresses fit in Kind::make whatever class
// they build. T must be a complete type that NewAction can build without arguments, which is why
// the header of each class in the table is included above.
template <class T>
std::shared_ptr<BaseAction> Make() {
    // The result converts to a pointer to the base here; the factory deals in BaseAction and does
    // not see T.
    return NewAction<T>();
}

// One row of the table. Its members are plain views and pointers to string literals and functions,
// so the table is a compile-time constant that needs no set-up before RegisterAll runs, and the
// texts stay valid for the whole run of the program.
struct Kind {
    // The key under which the maker is registered. It need not resemble the class: "Move" makes a
    // MoveByPathAction and "ToolTip" a HintAction, so find the class through the table and not by
    // searching for the name.
    std::string_view typeName;
    // Text for the factory's declaration and for the placeholder. The compiler does not check it
    // against the maker in the same row, so the two have to be changed together.
    const char* className;
    // Null while the class is not built: a PlaceholderAction stands in.
    std::shared_ptr<BaseAction> (*make)();
};

// Every action kind of the book format, and what makes it.
constexpr Kind kKinds[] = {
    {"Animate", "ZozuVeradi.Actions.AnimateAction", &Make<AnimateAction>},
    {"Audio", "ZozuVeradi.Actions.AudioAction", &Make<AudioAction>},
    {"ChangeScene", "ZozuVeradi.Actions.ChangeSceneAction", &Make<ChangeSceneAction>},
    {"Camera", "ZozuVeradi.Actions.CameraAction", &Make<CameraAction>},
    {"CameraZone", "ZozuVeradi.Actions.CameraZoneAction", &Make<CameraZoneAction>},
    {"CheckDirection", "ZozuVeradi.Actions.CheckDirectionAction", &Make<CheckDirectionAction>},
    {"Coloring", "ZozuVeradi.Actions.ColoringAction", &Make<ColoringAction>},
    {"Component", "ZozuVeradi.Actions.ComponentAction", &Make<ComponentAction>},
    {"ComponentIn", "ZozuVeradi.Actions.ComponentInAction", &Make<ComponentInAction>},
    {"ComponentOut", "ZozuVeradi.Actions.ComponentOutAction", &Make<ComponentOutAction>},
    {"Condition", "ZozuVeradi.Actions.ConditionAction", &Make<ConditionAction>},
    {"Counter", "ZozuVeradi.Actions.CounterAction", &Make<CounterAction>},
    {"CustomComplete", "ZozuVeradi.Actions.CustomCompleteAction", &Make<CustomCompleteAction>},
    {"Dispatcher", "ZozuVeradi.Actions.DispatcherAction", &Make<DispatcherAction>},
    {"Drag", "ZozuVeradi.Actions.DragAction", &Make<DragAction>},
    {"DragPath", "ZozuVeradi.Actions.DragPathAction", &Make<DragPathAction>},
    {"Glow", "ZozuVeradi.Actions.GlowAction", &Make<GlowAction>},
    {"Group", "ZozuVeradi.Actions.GroupAction", &Make<GroupAction>},
    {"HideShow", "ZozuVeradi.Actions.HideShowAction", &Make<HideShowAction>},
    {"Influence", "ZozuVeradi.Actions.InfluenceAction", &Make<InfluenceAction>},
    {"Instantiate", "ZozuVeradi.Actions.InstantiateAction", &Make<InstantiateAction>},
    {"InstantiateGroup", "ZozuVeradi.Actions.InstantiateGroupAction", &Make<InstantiateGroupAction>},
    {"Karaoke", "ZozuVeradi.Actions.KaraokeAction", &Make<KaraokeAction>},
    {"MazeOnCollision", "ZozuVeradi.Actions.MazeOnCollisionAction", nullptr},
    {"MazeOnComplete", "ZozuVeradi.Actions.MazeOnCompleteAction", nullptr},
    {"MazeOnSolve", "ZozuVeradi.Actions.MazeOnSolveAction", nullptr},
    {"MazeToggleCollision", "ZozuVeradi.Actions.MazeToggleCollisionAction", nullptr},
    {"Popup", "ZozuVeradi.Actions.PopupAction", &Make<PopupAction>},
    {"PopupComplete", "ZozuVeradi.Actions.PopupCompleteAction", &Make<PopupCompleteAction>},
    {"Random", "ZozuVeradi.Actions.RandomAction", &Make<RandomAction>},
    {"ResetScene", "ZozuVeradi.Actions.ResetSceneAction", &Make<ResetSceneAction>},
    {"Scenario", "ZozuVeradi.Actions.ScenarioAction", &Make<ScenarioAction>},
    {"SendMessage", "ZozuVeradi.Actions.SendMessageAction", &Make<SendMessageAction>},
    {"Sender", "ZozuVeradi.Actions.SenderAction", &Make<SenderAction>},
    {"ScreenTap", "ZozuVeradi.Actions.ScreenTapAction", &Make<ScreenTapAction>},
    {"Sequence", "ZozuVeradi.Actions.SequenceAction", &Make<SequenceAction>},
    {"SetBrush", "ZozuVeradi.Actions.SetBrushAction", &Make<SetBrushAction>},
    {"SetColor", "ZozuVeradi.Actions.SetColorAction", &Make<SetColorAction>},
    {"SetParent", "ZozuVeradi.Actions.SetParentAction", &Make<SetParentAction>},
    {"Swipe", "ZozuVeradi.Actions.SwipeAction", &Make<SwipeAction>},
    {"Timer", "ZozuVeradi.Actions.TimerAction", &Make<TimerAction>},
    {"Transform", "ZozuVeradi.Actions.TransformAction", &Make<TransformAction>},
    {"Trigger", "ZozuVeradi.Actions.TriggerAction", &Make<TriggerAction>},
    {"Tunnel", "ZozuVeradi.Actions.TunnelAction", &Make<TunnelAction>},
    {"UITextState", "ZozuVeradi.Actions.UITextStateAction", &Make<UITextStateAction>},
    {"Video", "ZozuVeradi.Actions.VideoAction", &Make<VideoAction>},
    {"Volume", "ZozuVeradi.Actions.VolumeAction", &Make<VolumeAction>},
    {"ChangeLanguage", "ZozuVeradi.Actions.ChangeLocaleAction", &Make<ChangeLocaleAction>},
    {"Move", "ZozuVeradi.Actions.MoveByPathAction", &Make<MoveByPathAction>},
    {"Particle", "ZozuVeradi.Actions.ParticlesAction", &Make<ParticlesAction>},
    {"ReceiverMessage", "ZozuVeradi.Actions.MessageReceiverAction", &Make<MessageReceiverAction>},
    {"SceneAction", "ZozuVeradi.Actions.SceneAction", &Make<SceneAction>},
    {"TakeScreenShot", "ZozuVeradi.Actions.ScreenshotAction", &Make<ScreenshotAction>},
    {"TapTween", "ZozuVeradi.Actions.TapAction", &Make<TapAction>},
    {"TimeLine", "ZozuVeradi.Actions.TimelineAction", &Make<TimelineAction>},
    {"TimeLinePlayer", "ZozuVeradi.Actions.TimelineControlsAction", &Make<TimelineControlsAction>},
    {"ToolTip", "ZozuVeradi.Actions.HintAction", &Make<HintAction>},
    {"Url", "ZozuVeradi.Actions.OpenURL", &Make<OpenURL>},
};

}  // namespace

// Works in two passes over the table: the first declares the names, the second supplies the
// makers.
void ActionTypes::RegisterAll() {
    // Components and popups are registered from here too, so start-up code needs this one call for
    // all three.
    Components::ComponentTypes::RegisterAll();
    Popups::PopupTypes::RegisterAll();
    // The declaration carries names only, without makers, so rows with a null maker are listed
    // like the others.
    std::vector<ActionFactory::TypeInfo> types;
    types.reserve(std::size(kKinds));
    for (const Kind& kind : kKinds) types.push_back({kind.typeName, kind.className});
    // Done for the whole table before the loop below, so a type is declared even when its maker
    // was registered by someone else and the loop skips it.
    ActionFactory::Declare(types);
    for (const Kind& kind : kKinds) {
        // An existing maker wins, so code that wants its own class for a type registers it before
        // this call. The same test makes a repeated call harmless, and of two rows with the same
        // type name only the first would take effect.
        if (ActionFactory::IsRegistered(kind.typeName)) continue;
        // A row with a maker hands over the plain function pointer; what follows the continue is
        // for rows with a null maker.
        if (kind.make) {
            ActionFactory::Register(kind.typeName, kind.make);
            continue;
        }
        // The closure outlives this loop, so it captures its own copy of the text by value.
        std::string className = kind.className;
        ActionFactory::Register(kind.typeName, [className] {
            // Each call builds a new placeholder. For "MazeOnSolve" it is told
            // "ZozuVeradi.Actions.MazeOnSolveAction". The explicit conversion makes the closure
            // return a base pointer, as the makers in the table do.
            return std::shared_ptr<BaseAction>(NewAction<PlaceholderAction>(className));
        });
    }
}

}  // namespace ZozuVeradi::Actions
