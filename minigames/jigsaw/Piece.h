#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/input/EventInterfaces.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/ui/Graphic.h"

namespace Engine {
class AudioClip;
class AudioSource;
}

namespace ZozuVeradi::Popups::Jigsaw {

class Jigsaw;

// One jigsaw piece: draws its quad with the atlas material of its template entry (outline from
// the atlas, picture inside) and is dragged from the panel (or from around the picture) onto the
// board, where it snaps to its place when dropped near enough. Sideways drags on a panel piece
// are handed to the scroll view above, so the panel scrolls under the same finger.
class Piece : public Engine::Graphic,
              public Engine::IBeginDragHandler,
              public Engine::IDragHandler,
              public Engine::IEndDragHandler {
public:
    // A drop snaps when it lies closer than this to the target on both axes.
    static constexpr float kSnapDistance = 92.0f;
    // Below this (board space) a drop in panel mode goes back into the panel.
    static constexpr float kPanelDropY = -390.0f;
    // A piece resting on the board is kept inside this box.
    static constexpr float kBoardHalfWidth = 630.0f;
    static constexpr float kBoardHalfHeight = 380.0f;
    // Anchored height of the pieces in the panel row.
    static constexpr float kPanelRowY = -110.0f;

    Piece() = default;

    Engine::Ref<Jigsaw> jigsaw;
    std::vector<Engine::Vector3> vertices;
    std::vector<Engine::Vector2> uv0;
    std::vector<Engine::Vector2> uv1;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    std::shared_ptr<std::vector<uint8_t>> opaqueData;
    bool placed = false;
    bool picked = false;
    Engine::Ref<Engine::AudioSource> matchAudioSource;
    Engine::Ref<Engine::AudioSource> pickAudioSource;
    Engine::Ref<Engine::AudioSource> rotationAudioSource;
    Engine::Vector3 sizeOnPanel;
    bool dragPick = true;
    bool dragging = false;
    Engine::Vector2 initialPosition;

    bool OnPanel() const { return onPanel; }
    void SetOnPanel(bool value) { onPanel = value; }

    void OnDisable() override;
    std::shared_ptr<Engine::Texture> mainTexture() const override;

    void OnBeginDrag(Engine::PointerEventData& e) override;
    void OnDrag(Engine::PointerEventData& e) override;
    void OnEndDrag(Engine::PointerEventData& e) override;

    // Whether a drop at p (board space) snaps onto the target.
    bool Snaps(const Engine::Vector2& p) const;

protected:
    void OnPopulateMesh(Engine::VertexHelper& vh) override;

private:
    enum class Kind { Begin, Drag, End };
    void PassToAncestors(Engine::PointerEventData& e, Kind kind);
    void GrowTo(const Engine::Vector2& size);
    void BackToPanel();
    void ScrollGapAway();
    Engine::Vector2 ToParent(const Engine::Vector2& screen, Engine::PointerEventData& e) const;
    // After a movement that ends a drop: drawn under the loose pieces, then the win check.
    void Settle();
    void PlaySound(const std::shared_ptr<Engine::AudioClip>& clip, Engine::Ref<Engine::AudioSource>& slot);

    bool onPanel = true;
};

}  // namespace ZozuVeradi::Popups::Jigsaw
