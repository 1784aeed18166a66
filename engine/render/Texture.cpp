/*
 * Keeps the size and sampling state of a texture; a mode setter raises samplerVersion_ when the
 * value really changes, not on repeats.
 */
#include "engine/render/Texture.h"

namespace Engine {

Texture::Texture(int width, int height) : width_(width), height_(height) {}

Texture::~Texture() = default;

void Texture::SetFilterMode(FilterMode mode) {
  if (mode == filterMode_) return;
  filterMode_ = mode;
  ++samplerVersion_;
}

void Texture::SetWrapMode(TextureWrapMode mode) {
  if (mode == wrapMode_) return;
  wrapMode_ = mode;
  ++samplerVersion_;
}

}  // namespace Engine
