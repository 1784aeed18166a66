#pragma once

namespace Engine {
class Font;
}

namespace ZozuVeradi::UI {

// A text element that draws with a dynamic font and must rebuild its mesh when that
// font's glyph atlas is rebuilt (glyph UVs of earlier layouts are stale then).
class ITextTrack {
public:
    virtual ~ITextTrack() = default;
    // The font the element draws with; may be null.
    virtual Engine::Font* GetFont() const = 0;
    // The font's glyph texture was rebuilt: regenerate the element's mesh.
    virtual void FontTextureChanged() = 0;
};

}  // namespace ZozuVeradi::UI
