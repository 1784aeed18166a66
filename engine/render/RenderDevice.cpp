/*
 * Holds the current device in a non-owning pointer, which that device resets when it is destroyed.
 */
#include "engine/render/RenderDevice.h"

namespace Engine {

namespace {
RenderDevice* gCurrent = nullptr;
}

RenderDevice* RenderDevice::current() { return gCurrent; }

void RenderDevice::SetCurrent(RenderDevice* device) { gCurrent = device; }

RenderDevice::~RenderDevice() {
  if (gCurrent == this) gCurrent = nullptr;
}

}  // namespace Engine
