#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "foundation/formats/Value.h"
#include "foundation/tween/Tween.h"

class AnimatedHorizontalLayoutGroup;

namespace Engine {
class AudioClip;
class Canvas;
class Material;
class RawImage;
class RectTransform;
class Shader;
class Texture;
}  // namespace Engine

namespace Widgets {
class CustomScrollRect;
}

namespace ZozuVeradi {
class Player;
class Scene;
}  // namespace ZozuVeradi

namespace ZozuVeradi::Popups::Jigsaw {

class Piece;

// One piece of a template, read and checked: the position entries of the piece itself and the
// shape entries of the piece it names by "duplicate_index".
struct PieceOutline {
    int32_t x = 0;
    int32_t y = 0;
    int32_t atlas = 0;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<Engine::Vector3> vertices;
    std::vector<Engine::Vector2> uv0;
    std::vector<Engine::Vector2> uv1;
    std::shared_ptr<std::vector<uint8_t>> opaqueData;
};

// The jigsaw's board on the popup canvas, shared by every jigsaw popup of the book: the picture
// as a faint guide, the puzzle area and the scrolling panel of pieces under it (or the pieces
// laid out around the picture). Reports the win once every piece has snapped into place.
//
// The shuffles draw from one generator for all boards; SetRandomSeed makes them repeatable.
class Jigsaw : public Engine::Behaviour {
public:
    // The outline the pieces are laid along in place-around mode.
    static constexpr float kOutlineWidth = 1024.0f;
    static constexpr float kOutlineHeight = 768.0f;
    static constexpr float kMaxAroundSize = 183.33333f;
    // Width of the panel view when the board is switched on.
    static constexpr float kPanelViewWidth = 1694.0f;
    static constexpr float kPanelHeight = 220.0f;
    // Where the picture and the puzzle area sit above the panel.
    static constexpr float kBoardRaise = 93.0f;
    static constexpr float kPieceMinSize = 160.0f;

    // Engine::Ref<ZozuVeradi::Player>: the player the board belongs to.
    Engine::Ref<Player> player;
    Engine::Shader* shader = nullptr;
    Engine::Ref<Engine::RectTransform> board;
    Engine::Ref<Engine::RawImage> image;
    Engine::Ref<Engine::RectTransform> panelContent;
    Engine::Ref<Widgets::CustomScrollRect> panelScrollRect;
    Engine::Ref<AnimatedHorizontalLayoutGroup> panelHorizontalLayout;
    Engine::Ref<Engine::Canvas> jigsawCanvas;
    Engine::Shader* defaultImageShader = nullptr;
    Engine::Shader* whiteImageShader = nullptr;
    std::vector<Engine::Ref<Piece>> pieces;
    std::shared_ptr<Engine::AudioClip> pickAudio;
    std::shared_ptr<Engine::AudioClip> matchAudio;
    std::shared_ptr<Engine::AudioClip> rotationAudio;
    bool placeAround = false;
    std::function<void()> onComplete;
    bool sizeUpdated = false;

    void Create(Scene* scene, std::shared_ptr<Engine::Texture> picture, const MapPtr& data,
                const std::vector<std::shared_ptr<Engine::Material>>& atlasMaterials,
                std::function<void()> onComplete);
    // Runs onComplete once every piece is placed; a board without pieces is never won.
    void CheckCompletion();
    void SetSortingOrder(int32_t sortingOrder);
    // The order of a render-order layer: the picture's canvas (below the popup's nodes), or the
    // canvases of the panel and the puzzle area (above them).
    void SetLayerOrder(bool top, int32_t sortingOrder);
    // Width the panel's row of pieces needs.
    float PanelPreferredWidth() const;

    void OnEnable() override;
    void LateUpdate() override;
    void OnDisable() override;

    // The pieces of a template, in template order. A piece whose entries cannot be drawn (a
    // "duplicate_index" outside the list, a shape without a size, fewer than four corners or
    // corner lists of unequal length) is left out with a logged error.
    static std::vector<PieceOutline> ReadPieces(const MapPtr& data);

    // Place-around layout for `count` pieces: the size of each and, for the k-th piece of the
    // shuffled order, its place around the picture (lines already centred on their sides).
    struct AroundLayout {
        float step = 0.0f;
        float size = 0.0f;
        std::vector<Engine::Vector2> positions;
    };
    static AroundLayout LayOutAround(int count, float padding);

    static void SetRandomSeed(uint32_t seed);
    static std::mt19937& Random();

    // Set by the board maker: the canvases that take the layer orders, and the panel's view.
    Engine::Ref<Engine::Canvas> imageCanvas;
    Engine::Ref<Engine::Canvas> boardCanvas;
    Engine::Ref<Engine::Canvas> panelCanvas;
    Engine::Ref<Engine::RectTransform> panelView;

private:
    void DestroyPieces();
    void LayOutPiecesAround(float padding);
    std::shared_ptr<Tween::Base> sizeTimer_;
};

}  // namespace ZozuVeradi::Popups::Jigsaw
