#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Vector3.h"
#include "player/components/BaseComponent.h"

namespace ZozuVeradi::Popups::Maze {
class Maze;
}

namespace ZozuVeradi::Components {

// What a maze node's table says: its kind and whether it never blocks movement.
struct MazeSettings {
    enum class Type { None = 0, Collision = 1, Solve = 2, Hero = 3, Enemy = 4, Trail = 5 };

    Type type = Type::None;
    bool trigger = false;

    // "type" ("collision", "solve", "hero", "enemy", "trail"; anything else is None) and
    // "is_trigger".
    static MazeSettings Read(const MapPtr& data, const BaseComponent& owner);
    bool operator==(const MazeSettings&) const = default;
};

// A node taking part in the maze of its popup scene: the hero, an enemy, a follower, an
// obstacle or a goal object. Positions are in cell units (integers at cell centres); the board
// gives every entity its walk map and its spawn and goal cells.
//
// Enemies and spawn choices draw from one random source shared by all entities; SetRandomSeed
// makes a run repeatable.
class MazeComponent : public ComponentOf<MazeComponent, MazeSettings> {
public:
    using Type = MazeSettings::Type;
    enum class Direction { None = 0, Up = 1, Down = 2, Left = 3, Right = 4 };
    struct Point {
        int column = 0;
        int row = 0;
        bool operator==(const Point&) const = default;
    };

    // Movement is taken in steps of this length (seconds), so a long frame cannot jump walls.
    static constexpr float kStep = 0.02f;
    static constexpr float kHeroSpeed = 6.0f;
    static constexpr float kEnemySpeed = 3.0f;
    // Copies one obstacle or goal object may make of itself; a book listing more cells gets
    // these many (a whole large grid of copies would exhaust memory).
    static constexpr size_t kMaxCopies = 1024;

    static void SetRandomSeed(uint32_t seed);
    static std::mt19937& Random();

    void Reset() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    void Spawn();
    void SetPosition(float column, float row);
    bool IsCellEmpty(int column, int row) const;
    // False when the entity has no walk map or another entity blocks the way there.
    bool IsWalkable(float column, float row, Direction direction) const;
    // Over the frame time, in sub-steps; false as soon as one step is blocked.
    bool Move(Direction direction);
    bool Move(Direction direction, float deltaTime);
    // Toward the next half-cell mark; false once it is reached.
    bool MoveAlignPosition(Direction direction);
    bool MoveAlignPosition(Direction direction, float deltaTime);

    void MoveHeroTo(float targetColumn, float targetRow, bool mouseDown);
    void MoveHeroFingerUp();

    // The board's grid size; 0 when the entity is not linked.
    int Columns() const;
    int Rows() const;
    // The node whose actions stand for this entity: a copy answers for the node it copies.
    Node* SourceNode() const;

    bool mazeCollisionEnabled = true;
    Engine::Ref<Popups::Maze::Maze> maze;
    Engine::Ref<MazeComponent> cloneOf;
    bool joystickControl = true;
    std::optional<std::vector<bool>> map;
    std::optional<std::vector<Point>> spawnPoints;
    std::optional<std::vector<Point>> winPoints;
    float column = 0.0f;
    float row = 0.0f;
    float speed = kHeroSpeed;
    Direction moveDirection = Direction::None;
    std::optional<std::vector<Engine::Ref<MazeComponent>>> activeCollisions;
    float targetHeroColumn = -1.0f;
    float targetHeroRow = -1.0f;
    float joystickPressColumn = -1.0f;
    float joystickPressRow = -1.0f;
    bool fingerDown = false;
    bool useJoystick = false;
    float joystickDeltaX = 0.0f;
    float joystickDeltaY = 0.0f;
    Engine::Vector3 defaultScale = Engine::Vector3::zero;
    std::optional<std::vector<Direction>> enemyMoveDirections;

private:
    bool CollisionEnabled() const;
    void ScaleTo(float factor, float time, bool settle);
    void HeroMovement();
    void EnemyMovement();
    void FollowerMovement();
    void StepBetweenCentres();
    void HeroTouchCheck();
    void FollowerTouchCheck();
    void CloneAt(const Point& point);
    Direction TowardCell(int c, int r) const;
    // Every hero and follower of the board back to a spawn cell.
    void RespawnHeroes();

    // Made by Spawn of another entity: destroys its own object when switched off.
    bool isCopy_ = false;
};

}  // namespace ZozuVeradi::Components
