/*
 * Moves a page's camera node with two or three tweens of equal length. Start raises the flip
 * book's camera-moving count when the book's own camera is involved and launches zoom, move and
 * perhaps rotation; the move leads, and its completion finishes the others and completes the
 * action. The raised count is noted in a flag shared with the move's final callback, so that
 * whichever of that callback, MoveEnded or StopPlaying comes first lowers it, once.
 */
#include "player/actions/CameraAction.h"

#include "engine/core/Transform.h"
#include "player/Player.h"
#include "player/actions/EaseNames.h"
#include "player/components/CameraComponent.h"
#include "player/switch/IFlipBook.h"
#include "player/tree/BookData.h"
#include "player/tree/Node.h"
#include "player/tree/Scene.h"

namespace ZozuVeradi::Actions {

namespace {

void Release(const std::shared_ptr<bool>& hold, Player* player) {
    if (!hold || !*hold) return;
    *hold = false;
    if (IFlipBook* book = player ? player->flipBook() : nullptr) book->LowerCameraMoving();
}

void StopTween(std::shared_ptr<Tween::Base>& tween) {
    // The field is emptied before Stop runs, so a callback that comes back to this action finds no
    // tween there to stop again.
    if (std::shared_ptr<Tween::Base> t = std::move(tween)) t->Stop();
    tween = nullptr;
}

}  // namespace

CameraActionSettings CameraActionSettings::Read(const MapPtr& data, const BaseAction&) {
    CameraActionSettings s;
    const EaseNames::Result ease = EaseNames::Read(data);
    s.easeType = ease.ease;
    if (!ease.readOn) return s;
    s.targetZoom = BookData::Float(data, "target_zoom", 1.0f);
    s.targetVector = BookData::Vector3(data, "target_vector", Engine::Vector3::zero);
    s.targetRotate = BookData::Vector3(data, "target_rotation", Engine::Vector3::zero);
    return s;
}

void CameraAction::Start() {
    InvokeRelations("Start");
    Node* node = targetNode.Get();
    auto* camera = node ? node->Get<Components::CameraComponent>() : nullptr;
    if (!camera) return;
    // Done before the new hold is made: a move stopped here gives back its own hold through its
    // final callback.
    Tween::Stop(Tween::Key(node), kTag);

    Player* p = player.Get();
    const bool bookCamera = !camera->isOrthographic() && !camera->renderCamera;
    // A fresh flag for each start; an earlier move's callback keeps the old one and cannot lower
    // the count raised below.
    hold_ = std::make_shared<bool>(false);
    if (IFlipBook* book = p ? p->flipBook() : nullptr; book && bookCamera) {
        book->RaiseCameraMoving();
        *hold_ = true;
    }

    Scene* s = scene.Get();
    Tween::TagList tags{kTag};
    if (s) tags.push_back(s->tweenSceneTag);
    Engine::Ref<Components::CameraComponent> cam(camera);
    // The book camera is handed the node's pose after every step of every part of the move.
    auto follow = [cam] {
        if (Components::CameraComponent* c = cam.Get()) c->UpdatePosition();
    };

    auto zoom = Tween::Value(time);
    zoom->From(camera->Zoom()).To(targetZoom).Ease(Tween::EaseType::linear).Target(Tween::Key(node)).Tags(tags).RealTime();
    zoom->OnUpdate(std::function<void(float)>([cam](float v) {
        Components::CameraComponent* c = cam.Get();
        if (!c) return;
        if (v != c->Zoom()) c->SetZoom(v);
        c->UpdatePosition();
    }));
    zoomTween = zoom;
    zoom->Start();

    // The action holds the tween and the tween holds its callback; a strong pointer there would
    // keep both alive in a circle.
    std::weak_ptr<BaseAction> weak = weak_from_this();
    std::shared_ptr<bool> hold = hold_;
    Engine::Ref<Player> owner(p);
    auto move = Tween::Move(Tween::Key(node), time);
    move->To(targetVector).Ease(easeType).Tags(tags).RealTime();
    move->OnUpdate(follow);
    // Completed or stopped alike, the hold goes with the move.
    move->OnFinal([hold, owner] { Release(hold, owner.Get()); });
    move->OnComplete([weak] {
        if (auto me = std::static_pointer_cast<CameraAction>(weak.lock())) me->MoveEnded();
    });
    moveTween = move;
    move->Start();

    if (bookCamera) {
        auto rotate = Tween::Rotate(Tween::Key(node), time);
        rotate->To(-targetRotate).Ease(easeType).Tags(tags).RealTime();
        rotate->OnUpdate(follow);
        rotate->OnComplete(follow);
        rotateTween = rotate;
        rotate->Start();
    }

    // A pause of the scene that came earlier could not reach tweens made only now.
    if (s && s->IsPaused()) {
        for (const auto& t : {zoomTween, moveTween, rotateTween})
            if (t && !t->stop) t->Pause();
    }
}

void CameraAction::ReleaseHold() { Release(hold_, player.Get()); }

void CameraAction::MoveEnded() {
    // Cleared first, so the StopPlaying inside Complete does not stop the move whose callback is
    // still running.
    moveTween = nullptr;
    ReleaseHold();
    // The parts run for the same time but step one after another: those not stepped yet in
    // this frame take their end now, so the camera ends exactly where it was sent.
    for (const auto& t : {zoomTween, rotateTween})
        if (t && !t->stop) t->Finish();
    Complete();
}

void CameraAction::StopPlaying() {
    BaseAction::StopPlaying();
    StopTween(moveTween);
    StopTween(zoomTween);
    StopTween(rotateTween);
    ReleaseHold();
}

}  // namespace ZozuVeradi::Actions
