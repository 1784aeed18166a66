/*
 * Opens and closes modal windows in one of three styles, and builds an alert with two actions on
 * top. Show turns input off, brings the window to the front and starts the backdrop and panel
 * tweens; its completion callback turns input on again. Hide animates back out in the same style,
 * and the backdrop's completion runs onComplete and then HideEnd, which finishes the closing.
 * WindowAlert keeps pending ok and cancel actions, which a button or Hide takes out before
 * calling.
 */
#include "shell/popups/WindowBase.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/input/EventSystem.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"
#include "foundation/tween/Tween.h"

namespace VodoZadud::R3K {

namespace {

// Returns the fade unstarted so that callers can add a completion first. It begins at the group's
// current alpha; without a group the updates change nothing.
std::shared_ptr<Tween::TweenValue> AlphaTween(Engine::CanvasGroup* group, float to, float time, float delay,
                                              Engine::Transform* target) {
  Engine::Ref<Engine::CanvasGroup> g(group);
  auto fade = Tween::Value(time, delay);
  fade->From(group ? group->alpha() : 0.0f).To(to).Target(target).Tags({WindowBase::kTweenTag});
  fade->OnUpdate([g](float a) {
    if (Engine::CanvasGroup* cg = g.Get()) cg->SetAlpha(a);
  });
  return fade;
}

void SetText(const Engine::Ref<Engine::Text>& label, const std::string& text) {
  if (Engine::Text* t = label.Get()) t->SetText(text);
}

}  // namespace

void WindowBase::EnableEventSystem(bool isEnable) {
  if (!eventSystem) eventSystem = Engine::EventSystem::current();
  if (Engine::EventSystem* es = eventSystem.Get()) es->SetEnabled(isEnable);
}

// Dropping the reference makes the next Show look up the current event system again.
void WindowBase::OnDisableHook() { eventSystem = nullptr; }

void WindowBase::Show(std::function<void()> onComplete) {
  windowIsActive = true;
  EnableEventSystem(false);
  if (!gameObject()->activeSelf()) gameObject()->SetActive(true);
  transform()->SetAsLastSibling();
  Engine::CanvasGroup* panelGroup = content.Get();
  Engine::Transform* panel = panelGroup ? panelGroup->transform() : nullptr;
  if (panel) Tween::Stop(Tween::Key(panel), kTweenTag);

  AlphaTween(fadeScreen.Get(), 1.0f, kBackdropTime, 0.0f, panel)->Start();

  Engine::Ref<WindowBase> self(this);
  auto done = [self, onComplete] {
    WindowBase* w = self.Get();
    if (!w) return;
    w->EnableEventSystem(true);
    if (onComplete) onComplete();
  };
  if (!panel) {
    // Matches the panel's timing: 0.1 + 0.5 = 0.6 s with the default animationTime.
    Tween::Delay(kDelay + animationTime, done)->Target(this).Start();
    return;
  }
  switch (showType) {
    case ShowType::MoveBottom: {
      // Unlike BasePopup, the slide starts from hidePosition even when the window is already
      // active.
      panel->SetLocalPosition(hidePosition);
      auto move = Tween::Move(panel, animationTime, kDelay);
      move->Local().To(showPosition).Tags({kTweenTag}).OnComplete(done);
      move->Start();
      break;
    }
    case ShowType::Fade: {
      panelGroup->SetAlpha(0.0f);
      // Set outright, since this style has no move tween to bring the panel there.
      panel->SetLocalPosition(showPosition);
      auto fade = AlphaTween(panelGroup, 1.0f, animationTime, kDelay, panel);
      fade->OnComplete(done);
      fade->Start();
      break;
    }
    case ShowType::ScaleAndFade: {
      panelGroup->SetAlpha(0.0f);
      panel->SetLocalScale(scalefrom);
      panel->SetLocalPosition(showPosition);
      AlphaTween(panelGroup, 1.0f, animationTime, kDelay, panel)->Start();
      auto scale = Tween::Scale(panel, animationTime, kDelay);
      // easeOutBack goes a little past 1 before settling there. Only this tween carries done,
      // because the fade beside it ends at the same time and done must run once.
      scale->From(scalefrom).To(Engine::Vector3(1.0f, 1.0f, 1.0f)).Ease(Tween::EaseType::easeOutBack)
          .Tags({kTweenTag}).OnComplete(done);
      scale->Start();
      break;
    }
  }
}

void WindowBase::Hide(std::function<void()> onComplete) {
  if (!gameObject()->activeSelf()) return;
  EnableEventSystem(false);
  Engine::CanvasGroup* panelGroup = content.Get();
  Engine::Transform* panel = panelGroup ? panelGroup->transform() : nullptr;
  if (panel) Tween::Stop(Tween::Key(panel), kTweenTag);

  Engine::Ref<WindowBase> self(this);
  // Ends at 0.1 s + animationTime, no earlier than the panel in any style, so HideEnd doesn't cut
  // the panel's animation short.
  auto backdrop = AlphaTween(fadeScreen.Get(), 0.0f, animationTime, kDelay, panel);
  backdrop->OnComplete([self, onComplete] {
    // Comes before HideEnd, so a living window is still active and its input still off here. The
    // callback runs even if the window object is gone.
    if (onComplete) onComplete();
    if (WindowBase* w = self.Get()) w->HideEnd();
  });
  if (panel)
    backdrop->Start();
  else
    backdrop->Start(this);
  if (!panel) return;
  switch (showType) {
    case ShowType::MoveBottom: {
      auto move = Tween::Move(panel, animationTime);
      move->Local().To(hidePosition).Tags({kTweenTag});
      move->Start();
      break;
    }
    case ShowType::Fade:
      AlphaTween(panelGroup, 0.0f, animationTime, kDelay, panel)->Start();
      break;
    case ShowType::ScaleAndFade: {
      AlphaTween(panelGroup, 0.0f, animationTime, kDelay, panel)->Start();
      auto scale = Tween::Scale(panel, animationTime, kDelay);
      scale->To(scalefrom).Tags({kTweenTag});
      scale->Start();
      break;
    }
  }
}

void WindowBase::HideEnd() {
  if (auto close = std::exchange(onClose, nullptr)) close();
  // Input comes back before the object is deactivated, because OnDisableHook drops the reference
  // to the event system that Hide switched off.
  EnableEventSystem(true);
  gameObject()->SetActive(false);
  windowIsActive = false;
}

// The alert built last becomes the shared instance.
WindowAlert::WindowAlert() { instance = this; }

void WindowAlert::Show(const std::string& okText, const std::string& cancelText, const std::string& titleText,
                       const std::string& titleWindowText, std::function<void()> ok, std::function<void()> cancel,
                       std::function<void()> onComplete) {
  // Only this overload sets the window title; the others leave the earlier text.
  SetText(lblWindowTitle, titleWindowText);
  Show(okText, cancelText, titleText, std::move(ok), std::move(cancel), std::move(onComplete));
  isOpen = true;
}

void WindowAlert::Show(const std::string& okText, const std::string& cancelText, const std::string& titleText,
                       std::function<void()> ok, std::function<void()> cancel, std::function<void()> onComplete) {
  WindowBase::Show(std::move(onComplete));
  isOpen = true;
  SetText(lblOk, okText);
  SetText(lblCancel, cancelText);
  SetText(lblTitle, titleText);
  actionOk = std::move(ok);
  actionCancel = std::move(cancel);
}

// Leaves the labels as they are. The third callback becomes onClose, so it runs at the end of
// hiding, not of showing.
void WindowAlert::Show(std::function<void()> ok, std::function<void()> cancel, std::function<void()> close) {
  WindowBase::Show(std::function<void()>());
  onClose = std::move(close);
  actionOk = std::move(ok);
  actionCancel = std::move(cancel);
  isOpen = true;
}

void WindowAlert::BtnOkClick() {
  // Both actions are emptied before the call, so the Hide below doesn't run this answer again or
  // add a cancel to it.
  auto ok = std::exchange(actionOk, nullptr);
  actionCancel = nullptr;
  if (ok) ok();
  Hide();
}

void WindowAlert::BtnCancelClick() {
  auto cancel = std::exchange(actionCancel, nullptr);
  actionOk = nullptr;
  if (cancel) cancel();
  Hide();
}

void WindowAlert::Hide() {
  // Closing without a button counts as cancel, or as ok when no cancel action is set.
  if (auto cancel = std::exchange(actionCancel, nullptr)) {
    cancel();
  } else if (auto ok = std::exchange(actionOk, nullptr)) {
    ok();
  }
  isOpen = false;
  WindowBase::Hide(std::function<void()>());
}

void WindowAlert::OnDisableHook() {
  WindowBase::OnDisableHook();
  // Actions that were not used are dropped here, together with whatever they captured.
  actionOk = nullptr;
  actionCancel = nullptr;
}

}  // namespace VodoZadud::R3K
