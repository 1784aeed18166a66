/*
 * Drives the entities of a maze frame by frame: a hero steered by finger, enemies wandering at
 * random, followers walking toward the hero, and still objects that spread copies over their spawn
 * cells. An entity needs its board, walk map and spawn cells before it takes part; OnEnable sets
 * the speed and spawns it. Update moves first and checks touches afterwards, and does nothing once
 * the board is won. Movement goes through SetPosition, which keeps cell position and transform in
 * step. Entities meet through the board's shared list, which blocks moves, feeds the touch checks
 * and grows as copies are made.
 */
#include "minigames/maze/MazeComponent.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "foundation/tween/Tween.h"
#include "minigames/maze/Maze.h"
#include "minigames/maze/MazeActions.h"
#include "player/components/MeshComponent.h"
#include "player/tree/BookData.h"
#include "player/tree/Node.h"
#include "player/tree/Scene.h"

namespace ZozuVeradi::Components {

namespace {

using Direction = MazeComponent::Direction;

float Frac(float x) { return x - std::floor(x); }
// Exact, with no tolerance: steering waits for whole and half positions, so moves must land on
// them by assignment, not by adding up steps.
bool Whole(float x) { return x == std::floor(x); }
bool OnHalf(float x) { return Whole(x * 2.0f); }
// x doubled, truncated toward zero, halved: the half-cell mark at or below (toward zero).
float Mark(float x) { return std::trunc(x * 2.0f) / 2.0f; }
int Trunc(float x) { return static_cast<int>(std::trunc(x)); }
int Floor(float x) { return static_cast<int>(std::floor(x)); }
int Ceil(float x) { return static_cast<int>(std::ceil(x)); }

bool Within(const MazeComponent& a, float column, float row, float reach) {
    return std::fabs(a.column - column) <= reach && std::fabs(a.row - row) <= reach;
}

std::mt19937& Source() {
    static std::mt19937 source(std::random_device{}());
    return source;
}

}  // namespace

MazeSettings MazeSettings::Read(const MapPtr& data, const BaseComponent&) {
    MazeSettings s;
    const std::string kind = BookData::IsString(data, "type") ? BookData::String(data, "type") : std::string();
    if (kind == "collision") s.type = Type::Collision;
    else if (kind == "solve") s.type = Type::Solve;
    else if (kind == "hero") s.type = Type::Hero;
    else if (kind == "enemy") s.type = Type::Enemy;
    else if (kind == "trail") s.type = Type::Trail;
    s.trigger = BookData::Bool(data, "is_trigger", false);
    return s;
}

void MazeComponent::SetRandomSeed(uint32_t seed) { Source().seed(seed); }
std::mt19937& MazeComponent::Random() { return Source(); }

int MazeComponent::Columns() const {
    const Popups::Maze::Maze* m = maze.Get();
    return m ? m->columns : 0;
}
int MazeComponent::Rows() const {
    const Popups::Maze::Maze* m = maze.Get();
    return m ? m->rows : 0;
}

Node* MazeComponent::SourceNode() const {
    if (const MazeComponent* original = cloneOf.Get()) return original->node.Get();
    return node.Get();
}

// A copy follows its original's flag, so switching the original off also stops its copies from
// blocking moves.
bool MazeComponent::CollisionEnabled() const {
    if (const MazeComponent* original = cloneOf.Get()) return original->mazeCollisionEnabled;
    return mazeCollisionEnabled;
}

// ---- life cycle ----

void MazeComponent::Reset() {
    BaseComponent::Reset();
    moveDirection = Direction::None;
    mazeCollisionEnabled = true;
    // Zero stands for no scale taken yet. Clearing it before MoveHeroTo keeps that call from
    // starting a tween.
    defaultScale = Engine::Vector3::zero;
    if (map) gameObject()->SetActive(true);
    speed = type == Type::Enemy ? kEnemySpeed : kHeroSpeed;
    MoveHeroTo(-1.0f, -1.0f, false);
}

void MazeComponent::OnEnable() {
    moveDirection = Direction::None;
    speed = type == Type::Enemy ? kEnemySpeed : kHeroSpeed;
    // Speed is in cells per second, so it grows with the longer side to keep the crossing time
    // equal: 32 columns leave a hero at 6, 64 give 12.
    if (maze) speed *= static_cast<float>(std::max(Columns(), Rows())) * 0.03125f;
    Spawn();
}

void MazeComponent::OnDisable() {
    Tween::Stop(Tween::Key(this));
    if (isCopy_) {
        Engine::Destroy(gameObject());
        return;
    }
    // Zero means no press took the scale; writing it would shrink the object to nothing.
    if (defaultScale != Engine::Vector3::zero) transform()->SetLocalScale(defaultScale);
}

void MazeComponent::Update() {
    Popups::Maze::Maze* m = maze.Get();
    if (!m || m->won || !map) return;
    switch (type) {
        case Type::Hero:
            HeroMovement();
            HeroTouchCheck();
            break;
        case Type::Enemy:
            EnemyMovement();
            break;
        case Type::Trail:
            FollowerMovement();
            FollowerTouchCheck();
            break;
        default:
            break;
    }
}

// ---- spawning ----

void MazeComponent::Spawn() {
    if (!map || !spawnPoints || spawnPoints->empty()) return;
    gameObject()->SetActive(true);
    switch (type) {
        case Type::Hero:
        case Type::Enemy:
        case Type::Trail: {
            std::uniform_int_distribution<size_t> pick(0, spawnPoints->size() - 1);
            const Point p = (*spawnPoints)[pick(Source())];
            SetPosition(static_cast<float>(p.column), static_cast<float>(p.row));
            // Clears the old target, or a respawned hero would set off again toward the last cell
            // it was sent to.
            MoveHeroTo(-1.0f, -1.0f, false);
            MoveHeroFingerUp();
            break;
        }
        case Type::Collision:
        case Type::Solve: {
            // The list may not change under us while copies are made.
            const std::vector<Point> points = *spawnPoints;
            SetPosition(static_cast<float>(points[0].column), static_cast<float>(points[0].row));
            size_t count = points.size();
            // The object itself takes the first cell, so only the rest need copies: 1025 cells
            // still fit, while 1100 ask for 1099 copies and get 1024.
            if (count - 1 > kMaxCopies) {
                Engine::Log::Error("Maze: " + std::to_string(count - 1) + " copies asked of one object; " +
                                   std::to_string(kMaxCopies) + " are made");
                count = kMaxCopies + 1;
            }
            for (size_t i = 1; i < count; ++i) CloneAt(points[i]);
            break;
        }
        default:
            break;
    }
}

// Makes a sibling node from an edited table, then links its component by hand to this entity's
// board and map. Without a node, a board and a parent no copy is made.
void MazeComponent::CloneAt(const Point& point) {
    Node* self = node.Get();
    Popups::Maze::Maze* m = maze.Get();
    BaseBehaviour* parentNode = self ? self->parent.Get() : nullptr;
    if (!self || !m || !parentNode) return;

    // The copy gets a table of its own: the node's, with the mesh taken from this node's mesh and
    // the maze entry as it is. Copies carry no spawn cells, so making one never makes another.
    auto table = self->data ? std::make_shared<ValueMap>(*self->data) : std::make_shared<ValueMap>();
    auto components = std::make_shared<ValueMap>();
    // Only a plain MeshComponent is passed on as an original to refer to. For a subclass or no
    // mesh the component entries are copied instead, except the maze entry, which is set below.
    if (MeshComponent* mesh = self->Get<MeshComponent>(); mesh && typeid(*mesh) == typeid(MeshComponent))
        components->Set("mesh", Value::Map({"original", BaseComponent::OriginalValue(mesh)}));
    else if (const MapPtr own = BookData::Map(self->data, "components"))
        for (const auto& [key, value] : *own)
            if (!(key.IsString() && key.ToStdString() == "maze_component")) components->Set(key, value);
    if (const MapPtr own = BookData::Map(self->data, "components"); own && own->Contains("maze_component"))
        components->Set("maze_component", *own->Find("maze_component"));
    else
        components->Set("maze_component", Value::Map({}));
    table->Set("components", Value(components));
    // A node nested below the copy would be a second maze entity of its own.
    table->Set("nodes", Value::List({}));

    Node* copyNode = parentNode->CreateChild<Node>(table);
    if (!copyNode) return;
    copyNode->Reset();
    if (!parentNode->instantiatedChildren) parentNode->instantiatedChildren.emplace();
    parentNode->instantiatedChildren->emplace_back(copyNode);
    MazeComponent* copy = copyNode->Get<MazeComponent>();
    if (!copy) {
        Engine::Destroy(copyNode->gameObject());
        return;
    }
    // The board must be set before SetPosition, which would otherwise place the copy on a grid of
    // one cell.
    copy->maze = m;
    copy->joystickControl = joystickControl;
    copy->map = map;
    copy->cloneOf = this;
    copy->isCopy_ = true;
    copy->spawnPoints.reset();
    copy->SetPosition(static_cast<float>(point.column), static_cast<float>(point.row));
    copyNode->transform()->SetLocalRotation(transform()->localRotation());
    copyNode->transform()->SetLocalScale(transform()->localScale());
    // Appending may move the list's storage; the loops over entities here go by index and so
    // survive it.
    m->entities.emplace_back(copy);
}

// ---- grid ----

void MazeComponent::SetPosition(float c, float r) {
    column = c;
    row = r;
    const float cols = static_cast<float>(std::max(Columns(), 1));
    const float rws = static_cast<float>(std::max(Rows(), 1));
    using Board = Popups::Maze::Maze;
    // The half cell puts whole numbers at cell centres: with 32 columns, column 0 lies at 0.5 *
    // 38.912 / 32 - 19.456 = -18.848.
    transform()->SetLocalPosition(Engine::Vector3((c + 0.5f) * Board::kWidth / cols - Board::kWidth / 2.0f,
                                                  (r + 0.5f) * Board::kHeight / rws - Board::kHeight / 2.0f, 0.0f));
}

// The map is stored row by row from row 0: column 3, row 2 of a 32-wide grid is entry 67. A cell
// outside the grid or past the map's end counts as filled, so the edges act as walls.
bool MazeComponent::IsCellEmpty(int c, int r) const {
    const int columns = Columns(), rows = Rows();
    if (c < 0 || r < 0 || c >= columns || r >= rows || !map) return false;
    const size_t at = static_cast<size_t>(c) + static_cast<size_t>(r) * static_cast<size_t>(columns);
    return at < map->size() && (*map)[at];
}

// Asks only about other entities; walls are left to Move. An entity blocks when it is less than a
// cell away on both axes and lies ahead, so two that overlap can still part: going right at column
// 4.12, a hero is stopped by an obstacle at 5 in its row, but not by one at 4.
bool MazeComponent::IsWalkable(float c, float r, Direction direction) const {
    if (!map) return false;
    const Popups::Maze::Maze* m = maze.Get();
    if (!m) return true;
    for (size_t i = 0; i < m->entities.size(); ++i) {
        const MazeComponent* e = m->entities[i].Get();
        if (!e || e == this || e->trigger || !e->CollisionEnabled()) continue;
        // The mover's type decides: a hero passes through followers, while a follower is held up
        // by the hero.
        if (type == Type::Hero && e->type == Type::Trail) continue;
        if (e->type == Type::Solve) continue;
        if (type == Type::Hero && e->type == Type::Hero) continue;
        if (!(std::fabs(e->column - c) < 1.0f && std::fabs(e->row - r) < 1.0f)) continue;
        bool ahead = false;
        switch (direction) {
            case Direction::Left: ahead = e->column < c; break;
            case Direction::Right: ahead = e->column > c; break;
            case Direction::Down: ahead = e->row < r; break;
            case Direction::Up: ahead = e->row > r; break;
            default: break;
        }
        if (ahead) return false;
    }
    return true;
}

bool MazeComponent::Move(Direction direction) {
    // A stall counts as one second at most. A frame of 0.05 s runs as steps of 0.02, 0.02 and
    // 0.01.
    float left = std::clamp(Engine::Time::deltaTime(), 0.0f, 1.0f);
    while (left > kStep) {
        if (!Move(direction, kStep)) return false;
        left -= kStep;
    }
    if (left > 0.0f) return Move(direction, left);
    return true;
}

bool MazeComponent::MoveAlignPosition(Direction direction) {
    float left = std::clamp(Engine::Time::deltaTime(), 0.0f, 1.0f);
    while (left > kStep) {
        // Arriving drops the rest of the frame's time, so the entity rests exactly on the mark.
        if (!MoveAlignPosition(direction, kStep)) return false;
        left -= kStep;
    }
    if (left > 0.0f) return MoveAlignPosition(direction, left);
    return true;
}

// One sub-step. Entities are asked first; walls are tested only when the step starts into a new
// cell, and a wall leaves the mover on a whole number along its way.
bool MazeComponent::Move(Direction direction, float deltaTime) {
    if (direction == Direction::None) return false;
    if (static_cast<int>(direction) > static_cast<int>(Direction::Right)) return true;
    const float s = speed * deltaTime;
    const float c0 = column, r0 = row;
    float c = c0, r = r0;
    switch (direction) {
        case Direction::Up: r = r0 + s; break;
        case Direction::Down: r = r0 - s; break;
        case Direction::Left: c = c0 - s; break;
        default: c = c0 + s; break;
    }
    if (!IsWalkable(c, r, direction)) {
        SetPosition(c0, r0);
        return false;
    }
    const bool vertical = direction == Direction::Up || direction == Direction::Down;
    bool passed = false;
    int t = 0;
    // t is the cell being entered. Going up from 2.0 to 2.12 the ceiling changes from 2 to 3, so
    // row 3 is tested at once; from 2.12 to 2.24 it stays 3 and no wall is tested.
    switch (direction) {
        case Direction::Up: passed = Ceil(r) != Ceil(r0); t = Ceil(r); break;
        case Direction::Down: passed = Floor(r) != Floor(r0); t = Floor(r); break;
        case Direction::Left: passed = Floor(c) != Floor(c0); t = Floor(c); break;
        default: passed = Ceil(c) != Ceil(c0); t = Ceil(c); break;
    }
    if (!passed) {
        SetPosition(c, r);
        return true;
    }

    bool blocked = false;
    if (vertical) {
        // The cell beside the one being entered, on the row this one is in (up) or on the line (down).
        const int sideRow = direction == Direction::Up ? Floor(r) : t;
        // Within a tenth of the next column, a mover with a wall ahead in its lower column is
        // pulled over: at 4.95, with (4, t) filled and (5, sideRow) free, c becomes 5. The next
        // check mirrors this near the lower column.
        if (Frac(c) > 0.9f && !IsCellEmpty(Floor(c), t) && IsCellEmpty(Floor(c) + 1, sideRow))
            c = static_cast<float>(Floor(c) + 1);
        if (Frac(c) < 0.1f && !IsCellEmpty(Floor(c) + 1, t) && IsCellEmpty(Floor(c), sideRow))
            c = static_cast<float>(Floor(c));
        // Between two columns the mover spans two cells of the row ahead, and both must be free:
        // at 4.5, columns 4 and 5.
        blocked = !IsCellEmpty(Floor(c), t) || (Frac(c0) > 0.0f && !IsCellEmpty(Floor(c) + 1, t));
        // Back onto the last whole row: up from 2.95 to 3.07 gives 3, down from 2.04 to 1.92 gives
        // 2.
        if (blocked) r = direction == Direction::Up ? std::floor(r) : std::floor(r0);
    } else {
        if (Frac(r) > 0.9f && !IsCellEmpty(t, Floor(r)) && IsCellEmpty(t, Floor(r) + 1))
            r = static_cast<float>(Floor(r) + 1);
        if (Frac(r) < 0.1f && !IsCellEmpty(t, Floor(r) + 1) && IsCellEmpty(t, Floor(r)))
            r = static_cast<float>(Floor(r));
        // Sideways, a row offset of up to a tenth is forgiven: at row 3.05 only row 3 is tested,
        // at 3.5 rows 3 and 4.
        blocked = !IsCellEmpty(t, Floor(r0)) || (Frac(r0) > 0.1f && !IsCellEmpty(t, Floor(r0) + 1));
        if (blocked) c = direction == Direction::Left ? std::floor(c0) : std::floor(c);
    }
    SetPosition(c, r);
    return !blocked;
}

// Slides to the next half-cell mark without asking about walls or entities; Move did that when the
// entity left its cell centre.
bool MazeComponent::MoveAlignPosition(Direction direction, float deltaTime) {
    if (direction == Direction::None) return false;
    if (static_cast<int>(direction) > static_cast<int>(Direction::Right)) return true;
    const bool vertical = direction == Direction::Up || direction == Direction::Down;
    float x = vertical ? row : column;
    if (OnHalf(x)) return true;
    const float s = speed * deltaTime;
    bool arrived = false;
    float mark = 0.0f;
    switch (direction) {
        case Direction::Up:
        case Direction::Right:
            // The next mark ahead: from 3.2, the sum 3.7 is cut to 3.5. A step from 3.45 to 3.57
            // passes the mark and is pulled back to 3.5.
            mark = Mark(x + 0.5f);
            x += s;
            arrived = x > mark;
            break;
        default:
            mark = Mark(x);
            x -= s;
            arrived = x < mark;
            break;
    }
    if (arrived) x = mark;
    if (vertical) SetPosition(column, x);
    else SetPosition(x, row);
    return !arrived;
}

// ---- steering ----

void MazeComponent::ScaleTo(float factor, float time, bool settle) {
    Engine::Ref<MazeComponent> self(this);
    auto tween = Tween::Scale(Tween::Key(this), time);
    // Factors apply to the stored scale, not the current one, so repeated presses don't add up:
    // the pulse goes to 1.5, then settles at 1.25.
    tween->To(defaultScale * factor);
    if (settle)
        tween->OnComplete([self] {
            if (MazeComponent* me = self.Get()) me->ScaleTo(1.25f, 0.1f, false);
        });
    tween->Start();
}

void MazeComponent::MoveHeroTo(float targetColumn, float targetRow, bool mouseDown) {
    // Both negative means let go of everything; one negative coordinate alone is clamped into the
    // grid.
    if (targetColumn < 0.0f && targetRow < 0.0f) {
        targetHeroColumn = targetHeroRow = -1.0f;
        joystickPressColumn = joystickPressRow = -1.0f;
        fingerDown = false;
        joystickDeltaX = joystickDeltaY = 0.0f;
        if (defaultScale != Engine::Vector3::zero) ScaleTo(1.0f, 0.25f, false);
        return;
    }
    const bool near = std::fabs(targetColumn - column) <= 1.0f && std::fabs(targetRow - row) <= 1.0f;
    // The mode is chosen at the press and kept while the finger drags: within a cell of the hero
    // the finger leads it, farther off it works as a joystick if that is allowed.
    if (mouseDown) useJoystick = !near && joystickControl;
    targetHeroColumn = std::clamp(targetColumn, 0.0f, static_cast<float>(std::max(Columns() - 1, 0)));
    targetHeroRow = std::clamp(targetRow, 0.0f, static_cast<float>(std::max(Rows() - 1, 0)));
    fingerDown = true;
    if (mouseDown && near) {
        // Taken once only, as a later press may come while the object is still enlarged.
        if (defaultScale == Engine::Vector3::zero) defaultScale = transform()->localScale();
        ScaleTo(1.5f, 0.25f, true);
    }
}

// The target stays, so a hero with a direct path walks on after the finger lifts, while the
// joystick and straight steering need it down.
void MazeComponent::MoveHeroFingerUp() {
    if (!fingerDown) return;
    fingerDown = false;
    joystickDeltaX = joystickDeltaY = 0.0f;
    if (defaultScale != Engine::Vector3::zero) ScaleTo(1.0f, 0.1f, false);
}

void MazeComponent::StepBetweenCentres() {
    // Move is needed to leave a mark, since MoveAlignPosition stands still on one; off a mark the
    // latter brings the entity to the next.
    if (OnHalf(column) && OnHalf(row)) Move(moveDirection);
    else MoveAlignPosition(moveDirection);
}

Direction MazeComponent::TowardCell(int c, int r) const {
    const int here = Trunc(column), rowHere = Trunc(row);
    if (c > here) return Direction::Right;
    if (c < here) return Direction::Left;
    if (r > rowHere) return Direction::Up;
    if (r < rowHere) return Direction::Down;
    return Direction::None;
}

// New directions are chosen only on a cell centre; between centres the last one is carried on. The
// joystick turns a drag into a target, otherwise the path finder is asked first; failing a direct
// path, the hero heads straight for the target and tries to slip round corners.
void MazeComponent::HeroMovement() {
    if (!Whole(column) || !Whole(row)) {
        StepBetweenCentres();
        return;
    }
    if (targetHeroColumn < 0.0f) return;
    float a = targetHeroColumn, b = targetHeroRow;
    Popups::Maze::Maze* m = maze.Get();

    if (joystickControl && useJoystick) {
        if (!fingerDown) {
            joystickPressColumn = joystickPressRow = -1.0f;
            joystickDeltaX = joystickDeltaY = 0.0f;
            return;
        }
        if (joystickPressColumn < 0.0f) {
            joystickPressColumn = a;
            joystickPressRow = b;
            return;
        }
        float dx = a - joystickPressColumn;
        // An axis under three quarters of the other is dropped: 4 by 6 becomes 0 by 6, while 5 by
        // 6 stays diagonal.
        if (std::fabs(dx) < 0.75f * std::fabs(b - joystickPressRow)) dx = 0.0f;
        float dy = b - joystickPressRow;
        if (std::fabs(dy) < 0.75f * std::fabs(dx)) dy = 0.0f;
        // Cells per finger step, in real numbers: a grid narrower than 32 columns is no reason
        // to divide by zero.
        const float gx = static_cast<float>(Columns()) / 32.0f;
        const float gy = static_cast<float>(Rows()) / 24.0f;
        // A drag below two finger steps on both axes keeps the last heading; a longer one sets a
        // new heading and is measured afresh from here.
        if (std::fabs(dx) < 2.0f * gx && std::fabs(dy) < 2.0f * gy) {
            dx = joystickDeltaX;
            dy = joystickDeltaY;
        } else {
            joystickDeltaX = dx;
            joystickDeltaY = dy;
            joystickPressColumn = a;
            joystickPressRow = b;
        }
        // The heading becomes a point far enough off to pass the two-cell threshold below: at 32
        // columns a drag of 2 aims 6 columns away.
        a = column + 3.0f * dx / gx;
        b = row + 3.0f * dy / gy;
    } else if (m && m->astar) {
        auto path = m->astar->Search(Trunc(column), Trunc(row), Trunc(a), Trunc(b), this);
        const float n = path ? static_cast<float>(path->size()) : 0.0f;
        // Only a path without a detour is taken. From column 2 to 6 in one row, five cells pass (4
        // + 1 + 0), while seven fail and the hero steers directly.
        if (path && !path->empty() && std::fabs(column - a) + 1.0f + std::fabs(row - b) >= n) {
            auto it = path->begin();
            if ((*it)->column == Trunc(column) && (*it)->row == Trunc(row) && path->size() >= 2) ++it;
            const Direction d = TowardCell((*it)->column, (*it)->row);
            moveDirection = d;
            Move(d);
            return;
        }
    }

    if (!fingerDown) return;
    const int f = Trunc(std::fabs(a - column));
    const int h = Trunc(std::fabs(b - row));
    const Direction horizontal = column < a ? Direction::Right : Direction::Left;
    const Direction vertical = row < b ? Direction::Up : Direction::Down;
    Direction first = Direction::None;
    // The longer axis leads and a tie goes to the vertical: 5 across and 3 up tries sideways, then
    // up. An axis under two cells is left alone.
    if (f >= 2 && f > h) first = horizontal;
    else if (h >= 2) first = vertical;
    if (first != Direction::None) {
        moveDirection = first;
        if (Move(first)) return;
    }
    Direction second = Direction::None;
    if (f >= 2 && f <= h) second = horizontal;
    else if (h >= 2) second = vertical;
    if (second != Direction::None) {
        moveDirection = second;
        if (Move(second)) return;
    }
    const int c = Trunc(column), r = Trunc(row);
    // With the way ahead blocked, the hero steps aside if the cell diagonally ahead is free: at
    // (4, 4) aiming for (9, 4) with (5, 4) filled, a free (5, 5) sends it up. Level with the
    // target, up is tried before down.
    if (f > 2 && f > h) {
        const int s = column < a ? 1 : -1;
        if (row <= b && IsCellEmpty(c + s, r + 1)) {
            moveDirection = Direction::Up;
            if (Move(Direction::Up)) return;
        }
        if (row >= b && IsCellEmpty(c + s, r - 1)) {
            moveDirection = Direction::Down;
            Move(Direction::Down);
        }
    } else if (f < h && h >= 3) {
        const int t = row < b ? 1 : -1;
        if (column <= a && IsCellEmpty(c + 1, r + t)) {
            moveDirection = Direction::Right;
            if (Move(Direction::Right)) return;
        }
        if (column >= a && IsCellEmpty(c - 1, r + t)) {
            moveDirection = Direction::Left;
            Move(Direction::Left);
        }
    }
}

void MazeComponent::EnemyMovement() {
    if (moveDirection == Direction::None) {
        // The range must match the values of Up to Right in Direction. A direction whose first
        // step is blocked is not kept, so the enemy draws again next frame.
        std::uniform_int_distribution<int> pick(1, 4);
        const auto d = static_cast<Direction>(pick(Source()));
        if (Move(d)) moveDirection = d;
        return;
    }
    // False comes on the step that reaches a mark, and only then does the rest run: halfway the
    // enemy goes straight on, at a centre it picks anew.
    if (MoveAlignPosition(moveDirection)) return;
    if (!Whole(column) || !Whole(row)) {
        if (!Move(moveDirection)) moveDirection = Direction::None;
        return;
    }
    const int c = Trunc(column), r = Trunc(row);
    const bool U = IsCellEmpty(c, r + 1), D = IsCellEmpty(c, r - 1), L = IsCellEmpty(c - 1, r), R = IsCellEmpty(c + 1, r);
    const bool UL = IsCellEmpty(c - 1, r + 1), UR = IsCellEmpty(c + 1, r + 1);
    const bool DL = IsCellEmpty(c - 1, r - 1), DR = IsCellEmpty(c + 1, r - 1);
    if (!enemyMoveDirections) enemyMoveDirections.emplace();
    std::vector<Direction>& choices = *enemyMoveDirections;
    choices.clear();
    if (U) choices.push_back(Direction::Up);
    if (D) choices.push_back(Direction::Down);
    if (L) choices.push_back(Direction::Left);
    if (R) choices.push_back(Direction::Right);
    if (choices.empty()) {
        moveDirection = Direction::None;
        return;
    }
    auto drop = [&choices](Direction d) { choices.erase(std::remove(choices.begin(), choices.end(), d), choices.end()); };
    // Turning back is dropped while another way exists, so reversing is left for dead ends. With
    // the way ahead free, a side way is dropped too if the cell diagonally behind on that side is
    // open: going up in an open hall leaves only Up, while a side opening that starts here stays a
    // choice.
    switch (moveDirection) {
        case Direction::Up:
            if (U || L || R) drop(Direction::Down);
            if (U) {
                if (DL && L) drop(Direction::Left);
                if (DR && R) drop(Direction::Right);
            }
            break;
        case Direction::Down:
            if (D || L || R) drop(Direction::Up);
            if (D) {
                if (UL && L) drop(Direction::Left);
                if (UR && R) drop(Direction::Right);
            }
            break;
        case Direction::Left:
            if (D || L || U) drop(Direction::Right);
            if (L) {
                if (DR && D) drop(Direction::Down);
                if (UR && U) drop(Direction::Up);
            }
            break;
        case Direction::Right:
            if (D || R || U) drop(Direction::Left);
            if (R) {
                if (DL && D) drop(Direction::Down);
                if (UL && U) drop(Direction::Up);
            }
            break;
        default:
            break;
    }
    // At least one choice is left: side ways go only while the way ahead stays, and the way back
    // only if another remains.
    std::uniform_int_distribution<size_t> pick(0, choices.size() - 1);
    moveDirection = choices[pick(Source())];
    if (!Move(moveDirection)) moveDirection = Direction::None;
}

void MazeComponent::FollowerMovement() {
    Popups::Maze::Maze* m = maze.Get();
    MazeComponent* hero = m ? m->heroComponent.Get() : nullptr;
    if (!hero) return;
    if (!Whole(column) || !Whole(row)) {
        StepBetweenCentres();
        return;
    }
    if (!m->astar) return;
    auto path = m->astar->Search(Trunc(column), Trunc(row), Trunc(hero->column), Trunc(hero->row), this);
    // Two cells or fewer means the hero is here or next door, so the follower waits instead of
    // crowding it.
    if (!path || path->size() <= 2) return;
    auto it = path->begin();
    if ((*it)->column == Trunc(column) && (*it)->row == Trunc(row)) ++it;
    const Direction d = TowardCell((*it)->column, (*it)->row);
    moveDirection = d;
    Move(d);
}

// ---- touches ----

void MazeComponent::RespawnHeroes() {
    Popups::Maze::Maze* m = maze.Get();
    if (!m) return;
    for (size_t i = 0; i < m->entities.size(); ++i) {
        MazeComponent* e = m->entities[i].Get();
        if (e && (e->type == Type::Hero || e->type == Type::Trail)) e->Spawn();
    }
}

void MazeComponent::HeroTouchCheck() {
    // Relations may destroy the board or this entity, so both are held as references and tested
    // again after reports.
    Engine::Ref<Popups::Maze::Maze> board = maze;
    Engine::Ref<MazeComponent> self(this);
    if (!board) return;
    if (!activeCollisions) activeCollisions.emplace();
    Scene* s = board->scene.Get();
    // The list as it is now: relations may change the scene's actions while they run.
    const std::vector<Scene::ActionPtr> actions = s ? s->allSceneActions : std::vector<Scene::ActionPtr>{};

    auto fireCollision = [&actions](Node* target, const char* exitPoint) {
        for (const auto& a : actions)
            if (auto* c = dynamic_cast<Actions::MazeOnCollisionAction*>(a.get()); c && c->isActive && target &&
                                                                               c->targetNode.Get() == target)
                c->InvokeRelations(exitPoint);
    };

    // Ended touches go first, walked backwards so an erase doesn't shift entries still to be
    // visited.
    for (size_t i = activeCollisions->size(); i-- > 0;) {
        MazeComponent* e = (*activeCollisions)[i].Get();
        if (e && Within(*e, column, row, 0.75f)) continue;
        activeCollisions->erase(activeCollisions->begin() + static_cast<std::ptrdiff_t>(i));
        // A copy destroyed meanwhile has no node left to report.
        if (e) fireCollision(e->SourceNode(), "Out");
        if (!self || !board) return;
    }

    for (size_t i = 0; board && i < board->entities.size(); ++i) {
        MazeComponent* e = board->entities[i].Get();
        if (!e || e == this || !e->map || !e->mazeCollisionEnabled) continue;
        // An enemy blocks the hero from within one cell, so its reach is 1.25; at 0.75 the block
        // could come before the touch.
        if (!Within(*e, column, row, e->type == Type::Enemy ? 1.25f : 0.75f)) continue;
        // An entity still in the list has been reported already; it is reported again only after
        // the hero has moved away.
        const bool touching = std::any_of(activeCollisions->begin(), activeCollisions->end(),
                                          [e](const Engine::Ref<MazeComponent>& r) { return r.Get() == e; });
        if (touching) continue;
        Engine::Ref<MazeComponent> other(e);
        if (e->type == Type::Solve) {
            for (const auto& a : actions) {
                auto* solve = dynamic_cast<Actions::MazeOnSolveAction*>(a.get());
                Node* target = solve ? solve->targetNode.Get() : nullptr;
                MazeComponent* targetEntity = target ? target->Get<MazeComponent>() : nullptr;
                // A copy counts for the entity it came from, so an action aimed at the original
                // fires at the copies' cells too.
                if (targetEntity && (targetEntity == e || targetEntity == e->cloneOf.Get())) solve->InvokeRelations("In");
            }
            if (!self || !board || !other) return;
        }
        if (e->type == Type::Enemy) {
            // A catch ends the pass: the hero may now stand elsewhere, so no further touch or goal
            // counts this frame.
            RespawnHeroes();
            return;
        }
        activeCollisions->emplace_back(e);
        fireCollision(e->SourceNode(), "In");
        if (!self || !board) return;
    }

    // The win flag is asked again, since relations run above may have finished the board.
    if (!board || board->won || !winPoints) return;
    for (const Point& p : *winPoints)
        if (std::fabs(static_cast<float>(p.column) - column) <= 0.75f && std::fabs(static_cast<float>(p.row) - row) <= 0.75f) {
            board->Win();
            return;
        }
}

// An enemy catching a follower sends the hero back as well; the first one in reach is enough.
void MazeComponent::FollowerTouchCheck() {
    Popups::Maze::Maze* m = maze.Get();
    if (!m) return;
    for (size_t i = 0; i < m->entities.size(); ++i) {
        MazeComponent* e = m->entities[i].Get();
        if (!e || e == this || !e->map || !e->mazeCollisionEnabled || e->type != Type::Enemy) continue;
        if (!Within(*e, column, row, 1.25f)) continue;
        RespawnHeroes();
        return;
    }
}

}  // namespace ZozuVeradi::Components
