/*
 * The default leaves the counter as passed, claiming no further orders.
 */
#include "player/tree/EngineObject.h"

namespace ZozuVeradi {

void EngineObject::SetRenderOrder(int32_t& renderOrder) { (void)renderOrder; }

}  // namespace ZozuVeradi
