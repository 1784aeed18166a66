#pragma once

#include <memory>

#include "engine/math/Rect.h"
#include "engine/ui/Graphic.h"

namespace Engine {

// Draws a texture (or, without one, the material's texture or plain colour) through a UV
// rectangle.
class RawImage : public Graphic {
public:
    RawImage() = default;
    RawImage(const RawImage& other);
    ENGINE_CLONEABLE(RawImage)

    const std::shared_ptr<Texture>& texture() const { return texture_; }
    void SetTexture(std::shared_ptr<Texture> t);
    Rect uvRect() const { return uvRect_; }
    void SetUvRect(const Rect& r);

    std::shared_ptr<Texture> mainTexture() const override;
    // Size of the rectangle = the texture's pixel size times the UV rectangle.
    void SetNativeSize() override;

protected:
    void OnPopulateMesh(VertexHelper& vh) override;

private:
    std::shared_ptr<Texture> texture_;
    Rect uvRect_{0.0f, 0.0f, 1.0f, 1.0f};
};

}  // namespace Engine
