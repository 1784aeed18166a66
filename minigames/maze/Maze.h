#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "foundation/formats/Value.h"
#include "foundation/pathfinding/SpatialAStar.h"

namespace Engine {
class RawImage;
class Texture;
}  // namespace Engine

namespace ZozuVeradi {
class Player;
class Scene;
namespace Components {
class MazeComponent;
}
}  // namespace ZozuVeradi

namespace ZozuVeradi::Popups::Maze {

// The maze board of the popup canvas: the maze picture, the grid of cells over it and its path
// finder, the entities of the popup scene being played, and the finger that steers the hero.
// The picture spans 38.912 x 29.184 units centred on the origin; column 0 is at the left, row 0
// at the bottom.
class Maze : public Engine::Behaviour {
public:
    static constexpr float SCALE = 0.038f;
    static constexpr float kWidth = 1024.0f * SCALE;
    static constexpr float kHeight = 768.0f * SCALE;
    // Larger grids are refused: a book cannot make the board allocate without bound.
    static constexpr int kMaxSide = 512;

    class AStarNode : public Pathfinding::IPathNode<Components::MazeComponent*> {
    public:
        AStarNode(int c, int r) : column(c), row(r) {}
        float IsWalkable(Components::MazeComponent* const& entity) override;
        bool CanPassDiagonally(Components::MazeComponent* const&) override { return false; }
        int column;
        int row;
    };
    using PathFinder = Pathfinding::SpatialAStar<AStarNode, Components::MazeComponent*>;

    // Sets the board up for a popup scene; `objects` is the scene's "map" table. False (with a
    // logged error, and a board that plays nothing) for a grid below 1 x 1 or above kMaxSide.
    bool Create(Scene* scene, std::shared_ptr<Engine::Texture> picture, int columns, int rows, const MapPtr& objects,
                bool joystickControl, std::function<void()> onComplete);
    // The hero reached a goal: the scene's maze-complete actions complete, else onComplete.
    void Win();

    Engine::Vector3 MazeToWorldPosition(float column, float row) const;
    Engine::Vector2 WorldToMazePosition(const Engine::Vector3& position) const;

    void Update() override;
    void LateUpdate() override;

    Engine::Ref<Player> player;
    Engine::Ref<Engine::RawImage> image;
    std::unique_ptr<PathFinder> astar;
    Engine::Ref<Scene> scene;
    int columns = 0;
    int rows = 0;
    // Held weakly: copies are destroyed when their scene stops.
    std::vector<Engine::Ref<Components::MazeComponent>> entities;
    bool won = false;
    Engine::Ref<Components::MazeComponent> heroComponent;
    std::function<void()> onComplete;

private:
    void HandleTouch();
    // Keeps the picture over the grid as the popup camera sees it.
    void PlacePicture();

    // The path finder's cells; the finder points into them.
    std::vector<std::vector<std::unique_ptr<AStarNode>>> cells_;
};

}  // namespace ZozuVeradi::Popups::Maze
