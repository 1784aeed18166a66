/*
 * Both setters discard their argument, leaving the orientation and its event untouched.
 */
#include "player/ScreenOrientationManager.h"

namespace ZozuVeradi {

void ScreenOrientationManager::SetOrientation(ScreenOrientation) {}

void ScreenOrientationManager::SetOrientation(int32_t) {}

}  // namespace ZozuVeradi
