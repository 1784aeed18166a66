#include "player/actions/HideShowAction.h"

#include <memory>
#include <string>
#include <utility>

#include "foundation/tween/TweenValue.h"
#include "player/actions/ComponentAction.h"
#include "player/tree/BookData.h"
#include "player/tree/Node.h"
#include "player/tree/Scene.h"

namespace ZozuVeradi::Actions {

namespace {

const std::string kOpacityTag = "opacity";

// Hide/show actions inside a component action are driven by it, not by the page start.
bool IsComponentAction(const BaseAction* action) { return dynamic_cast<const ComponentAction*>(action) != nullptr; }

}  // namespace

HideShowSettings HideShowSettings::Read(const MapPtr& data, const BaseAction&) {
    HideShowSettings s;
    const std::string type = BookData::String(data, "action_type");
    if (type == "show") s.actionType = ActionType::Show;
    else if (type == "hideAndShow") s.actionType = ActionType::Toggle;
    return s;
}

void HideShowAction::Awake() {
    BaseAction::Awake();
    // Open the page already in the state the autostarted fade will produce.
    if (!autoStart || IsComponentAction(parent) || time != 0.0f) return;
    for (const Engine::Ref<Node>& ref : targetNodes) {
        Node* node = ref.Get();
        if (!node) continue;
        if (actionType == ActionType::Hide) node->SetVisible(false);
        else if (actionType == ActionType::Toggle) node->SetVisible(!node->visible);
    }
}

void HideShowAction::StopFades() {
    for (const Engine::Ref<Node>& ref : targetNodes)
        if (Node* node = ref.Get()) Tween::Stop(Tween::Key(node), kOpacityTag);
}

void HideShowAction::StopPlaying() {
    BaseAction::StopPlaying();
    StopFades();
    isPlaying = false;
}

void HideShowAction::Start() {
    // Without targets there is nothing to wait for (an empty list would never complete a
    // timed action).
    if (targetNodes.empty()) {
        BaseAction::Start();
        Complete();
        return;
    }
    // Also ends fades of other hide/show actions on the same nodes.
    StopFades();
    BaseAction::Start();

    // The fades still to end; every one of them ends by calling `done` once.
    auto remaining = std::make_shared<std::size_t>(targetNodes.size());
    auto armed = std::make_shared<bool>(false);
    std::weak_ptr<BaseAction> self = weak_from_this();
    auto done = [self, remaining, armed] {
        if (*remaining > 0) --*remaining;
        if (*remaining == 0 && *armed) {
            if (auto me = self.lock()) me->Complete();
        }
    };
    // A copy: a "Start" relation may change the targets while we walk them.
    const std::vector<Engine::Ref<Node>> targets = targetNodes;
    for (const Engine::Ref<Node>& ref : targets) AnimateOpacity(ref.Get(), done);
    // Nodes that were gone finished at once; with none left running, complete now.
    if (*remaining == 0) Complete();
    else *armed = true;
}

void HideShowAction::Stop() {
    if (!isPlaying) return;
    StopPlaying();
    InvokeRelations("Stop");
}

void HideShowAction::AnimateOpacity(Node* node, std::function<void()> onComplete) {
    if (!node) {
        if (onComplete) onComplete();
        return;
    }
    if (time == 0.0f) time = kMinimumTime;
    if (!node->visible) node->SetOpacity(0.0f);

    float to = 0.0f;
    switch (actionType) {
        case ActionType::Hide: to = 0.0f; break;
        case ActionType::Show:
            node->SetVisible(true);
            to = 1.0f;
            break;
        case ActionType::Toggle:
            to = node->opacity > 0.5f ? 0.0f : 1.0f;
            if (to == 1.0f) node->SetVisible(true);
            break;
    }
    const bool hideAtEnd = to == 0.0f;

    isPlaying = true;
    Engine::Ref<Node> target(node);
    std::weak_ptr<BaseAction> self = weak_from_this();
    auto tween = Tween::Value(time);
    tween->From(node->opacity).To(to);
    tween->OnUpdate([target](float v) {
        if (Node* n = target.Get()) n->SetOpacity(v);
    });
    tween->OnComplete([target, self, hideAtEnd, done = std::move(onComplete)] {
        if (Node* n = target.Get(); n && hideAtEnd) n->SetVisible(false);
        if (auto me = std::static_pointer_cast<HideShowAction>(self.lock())) me->isPlaying = false;
        if (done) done();
    });
    Scene* s = scene.Get();
    Tween::TagList tags{kOpacityTag};
    if (s) tags.push_back(s->tweenSceneTag);
    tween->Tags(std::move(tags)).Target(Tween::Key(node));
    tween->Start();
    if (s && s->IsPaused()) tween->Pause();
}

}  // namespace ZozuVeradi::Actions
