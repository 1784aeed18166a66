#pragma once

#include <memory>

#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutInterfaces.h"

namespace Engine {

class Sprite;

namespace UI {

// Named in its own namespace: Engine::Image is the decoded pixel buffer of the image codecs.
// Draws a sprite in its rectangle: stretched (Simple, optionally keeping the sprite's aspect
// ratio), or as a nine-slice whose border keeps its size while the middle stretches (Sliced).
// Without a sprite it draws its colour (with the material's texture, if any).
class Image : public Graphic, public ILayoutElement {
public:
    enum class Type { Simple = 0, Sliced = 1 };

    Image() = default;
    Image(const Image& other);
    ENGINE_CLONEABLE(Image)

    const std::shared_ptr<Sprite>& sprite() const { return sprite_; }
    void SetSprite(std::shared_ptr<Sprite> s);
    Type type() const { return type_; }
    void SetType(Type t);
    bool preserveAspect() const { return preserveAspect_; }
    void SetPreserveAspect(bool v);
    // Sliced: draw the middle part (default true).
    bool fillCenter() const { return fillCenter_; }
    void SetFillCenter(bool v);
    float pixelsPerUnitMultiplier() const { return pixelsPerUnitMultiplier_; }
    void SetPixelsPerUnitMultiplier(float v);
    // Sprite pixels per canvas unit.
    float pixelsPerUnit() const;
    bool hasBorder() const;

    std::shared_ptr<Texture> mainTexture() const override;
    // Size of the rectangle = the sprite's size in canvas units.
    void SetNativeSize() override;

    float minWidth() const override { return 0.0f; }
    float preferredWidth() const override;
    float flexibleWidth() const override { return -1.0f; }
    float minHeight() const override { return 0.0f; }
    float preferredHeight() const override;
    float flexibleHeight() const override { return -1.0f; }

protected:
    void OnPopulateMesh(VertexHelper& vh) override;

private:
    void PopulateSimple(VertexHelper& vh);
    void PopulateSliced(VertexHelper& vh);

    std::shared_ptr<Sprite> sprite_;
    Type type_ = Type::Simple;
    bool preserveAspect_ = false;
    bool fillCenter_ = true;
    float pixelsPerUnitMultiplier_ = 1.0f;
};

}  // namespace UI
}  // namespace Engine
