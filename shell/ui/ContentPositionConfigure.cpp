/*
 * Moves the content down by half its height, so 300 gives y = -150, and after the first call
 * repeats this on each enable.
 */
#include "shell/ui/ContentPositionConfigure.h"

#include "engine/ui/RectTransform.h"

namespace Scripts::Advertising {

void ContentPositionConfigure::ConfigureCurrentPositionToContent() {
    _isInit = true;
    if (!content) return;
    content->SetAnchoredPosition({0.0f, -content->rect().height / 2.0f});
}

void ContentPositionConfigure::OnEnable() {
    if (_isInit) ConfigureCurrentPositionToContent();
}

} // namespace Scripts::Advertising
