/*
 * Keeps the popup stack of the latest controller constructed; without a live one, adding and
 * removing do nothing.
 */
#include "shell/ui/UIController.h"

#include "shell/popups/BasePopup.h"

UIController::UIController() { instance = this; }

void UIController::AddPopup(BasePopup* popup) {
  if (UIController* ui = instance.Get()) ui->_popupsAtScene.emplace_back(popup);
}

void UIController::RemoveLastPopup(bool) {
  UIController* ui = instance.Get();
  if (ui && !ui->_popupsAtScene.empty()) ui->_popupsAtScene.pop_back();
}
