/*
 * Runs a maze game on a grid of cells laid over a kWidth by kHeight field centred on the scene's
 * origin. Create builds the cells and the path finder, links the scene's MazeComponents to this
 * maze and hands them their walkable cells, start points and goals. After that each Update turns
 * touches into target cells for the hero, and each LateUpdate fits the picture to the field as the
 * camera shows it. Win ends the game once, through the scene's completion actions or else the
 * stored callback.
 */
#include "minigames/maze/Maze.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/Texture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "minigames/maze/MazeActions.h"
#include "minigames/maze/MazeComponent.h"
#include "player/components/CameraComponent.h"
#include "player/tree/Node.h"
#include "player/tree/Project.h"
#include "player/tree/Scene.h"

namespace ZozuVeradi::Popups::Maze {

namespace {

using Components::MazeComponent;

// The integers of a list value (a list of integer values or an integer array); false for
// anything else.
bool IntList(const Value& value, std::vector<double>& out) {
    // The caller reuses one vector for all entries. After a false result it may hold part of a
    // list and must not be read.
    out.clear();
    if (value.Is(ValueKind::IntArray)) {
        for (int32_t i : *value.AsIntArray()) out.push_back(i);
        return true;
    }
    if (!value.IsList()) return false;
    for (const Value& v : *value.AsList()) {
        if (!v.IsInteger()) return false;
        out.push_back(v.ToDouble());
    }
    return true;
}

}  // namespace

float Maze::AStarNode::IsWalkable(MazeComponent* const& entity) {
    // Whether a cell is open depends on the entity asking, so entities with different maps can
    // share one grid. Without an entity each cell counts as blocked.
    return entity && entity->IsCellEmpty(column, row) ? 1.0f : 0.0f;
}

bool Maze::Create(Scene* owner, std::shared_ptr<Engine::Texture> picture, int columnCount, int rowCount,
                  const MapPtr& objects, bool joystickControl, std::function<void()> completion) {
    scene = owner;
    // The old game is cleared before the size is checked, so a refused size leaves no cells and 0
    // columns and rows, which HandleTouch takes as nothing to do.
    won = false;
    if (Engine::RawImage* raw = image.Get()) {
        raw->SetTexture(picture);
        raw->gameObject()->SetActive(picture != nullptr);
    }
    onComplete = std::move(completion);
    heroComponent = nullptr;
    entities.clear();
    // The path finder was given raw pointers to the nodes that cells_ owns, so it goes before
    // them.
    astar.reset();
    cells_.clear();
    columns = rows = 0;

    if (columnCount < 1 || rowCount < 1 || columnCount > kMaxSide || rowCount > kMaxSide) {
        Engine::Log::Error("Maze: a grid of " + std::to_string(columnCount) + " x " + std::to_string(rowCount) +
                           " cells is refused (1 to " + std::to_string(kMaxSide) + " columns and rows)");
        return false;
    }
    columns = columnCount;
    rows = rowCount;

    // Indexed by column first, then row. The nodes are held by unique_ptr, so their addresses stay
    // valid while the vectors grow.
    std::vector<std::vector<AStarNode*>> grid(static_cast<size_t>(columns));
    cells_.resize(static_cast<size_t>(columns));
    for (int c = 0; c < columns; ++c)
        for (int r = 0; r < rows; ++r) {
            cells_[static_cast<size_t>(c)].push_back(std::make_unique<AStarNode>(c, r));
            grid[static_cast<size_t>(c)].push_back(cells_[static_cast<size_t>(c)].back().get());
        }
    astar = std::make_unique<PathFinder>(grid);

    std::vector<MazeComponent*> heroes, followers;
    if (owner) {
        for (BaseBehaviour* b : owner->ChildrenEnumerator()) {
            auto* n = dynamic_cast<Node*>(b);
            MazeComponent* e = n ? n->Get<MazeComponent>() : nullptr;
            if (!e) continue;
            e->maze = this;
            e->joystickControl = joystickControl;
            entities.emplace_back(e);
            if (e->type == MazeComponent::Type::Hero) {
                heroes.push_back(e);
                // Touches steer only the first hero found, though the named entries below are
                // given to all heroes.
                if (!heroComponent) heroComponent = e;
            } else if (e->type == MazeComponent::Type::Trail) {
                followers.push_back(e);
            }
        }
    }

    // A maze without map data is accepted; its entities are linked, but maps and points are left
    // as they were.
    if (!objects) return true;
    const int64_t cellCount = static_cast<int64_t>(columns) * rows;
    Project* project = owner ? owner->project.Get() : nullptr;
    std::vector<double> indices;
    for (const auto& [key, value] : *objects) {
        if (!IntList(value, indices)) continue;
        std::vector<bool> walk(static_cast<size_t>(cellCount), false);
        std::vector<MazeComponent::Point> points;
        size_t refused = 0;
        for (double d : indices) {
            // Checked as a double before the cast, and written so that NaN would be refused too.
            if (!(d >= 0.0 && d < static_cast<double>(cellCount))) {
                ++refused;
                continue;
            }
            // Cells are numbered row by row: with 10 columns, index 23 is column 3, row 2. The
            // walk list keeps the flat index, while points get column and row.
            const int64_t i = static_cast<int64_t>(d);
            walk[static_cast<size_t>(i)] = true;
            points.push_back({static_cast<int>(i % columns), static_cast<int>(i / columns)});
        }
        // Bad cells are only counted and logged; the entry still applies with those that remain.
        if (refused)
            Engine::Log::Error("Maze: " + std::to_string(refused) + " cell(s) of map entry " + key.ToString() +
                               " lie outside the " + std::to_string(columns) + " x " + std::to_string(rows) + " grid");

        if (key.IsInteger()) {
            const double id = key.ToDouble();
            // Casting a double outside the int32 range is undefined, so such a key is dropped
            // first.
            if (!(id >= INT32_MIN && id <= INT32_MAX)) continue;
            Node* n = project ? project->GetNode(static_cast<int32_t>(id)) : nullptr;
            MazeComponent* e = n ? n->Get<MazeComponent>() : nullptr;
            // An integer key names a node by its id. Heroes are passed over, because they get
            // their data from the named entries.
            if (!e || e->type == MazeComponent::Type::Hero) continue;
            e->maze = this;
            // A trail takes only its points from here; its map comes from "way", which it shares
            // with the heroes.
            if (e->type != MazeComponent::Type::Trail) e->map = walk;
            e->spawnPoints = points;
        } else if (key.IsString()) {
            const std::string name = key.ToStdString();
            if (name == "way") {
                for (MazeComponent* e : heroes) e->map = walk;
                for (MazeComponent* e : followers) e->map = walk;
            } else if (name == "in") {
                for (MazeComponent* e : heroes) e->spawnPoints = points;
            } else if (name == "out") {
                for (MazeComponent* e : heroes) e->winPoints = points;
            }
        }
    }
    return true;
}

void Maze::Win() {
    // Once per game: a second goal reached in the same frame changes nothing.
    if (won) return;
    won = true;
    bool completed = false;
    // Works on a copy of the list, so that an action may change the scene's own list while the
    // loop runs.
    const std::vector<Scene::ActionPtr> actions = scene ? scene->allSceneActions : std::vector<Scene::ActionPtr>{};
    for (const auto& a : actions)
        if (auto* complete = dynamic_cast<Actions::MazeOnCompleteAction*>(a.get())) {
            completed = true;
            complete->Complete();
        }
    // The callback is a fallback, used only when the scene has no completion action.
    if (completed) return;
    // Called through a copy, which stays alive even if the call replaces onComplete, as Create
    // does.
    if (std::function<void()> done = onComplete) done();
}

// Gives the centre of a cell: with 10 columns, column 0 lies at -0.45 and column 9 at 0.45 of
// kWidth. The lower bound of 1 avoids a division by zero while there is no grid.
Engine::Vector3 Maze::MazeToWorldPosition(float column, float row) const {
    const float cols = static_cast<float>(std::max(columns, 1)), rws = static_cast<float>(std::max(rows, 1));
    return {(column + 0.5f) * kWidth / cols - kWidth / 2.0f, (row + 0.5f) * kHeight / rws - kHeight / 2.0f, 0.0f};
}

// Not the exact inverse of MazeToWorldPosition: the centre of column 3 comes back as 3.5, so that
// cutting off the fraction yields the cell.
Engine::Vector2 Maze::WorldToMazePosition(const Engine::Vector3& position) const {
    const float cols = static_cast<float>(std::max(columns, 1)), rws = static_cast<float>(std::max(rows, 1));
    return {(position.x + kWidth / 2.0f) / (kWidth / cols), (position.y + kHeight / 2.0f) / (kHeight / rws)};
}

void Maze::Update() { HandleTouch(); }

// Placed after the frame's Update calls, so that a camera moved there is already in its new
// position.
void Maze::LateUpdate() { PlacePicture(); }

void Maze::HandleTouch() {
    MazeComponent* hero = heroComponent.Get();
    if (!hero || columns < 1 || rows < 1) return;
    const bool pressed = Engine::Input::GetMouseButtonDown(0);
    if (!pressed && !Engine::Input::GetMouseButton(0)) {
        // Called in each frame without a touch, not just in the one where the finger lifts.
        hero->MoveHeroFingerUp();
        return;
    }
    Scene* s = scene.Get();
    Components::CameraComponent* sceneCamera = s ? s->sceneCamera.Get() : nullptr;
    Engine::Camera* camera = sceneCamera ? sceneCamera->renderCamera.Get() : nullptr;
    if (!camera) return;
    Engine::Vector3 world = camera->ScreenToWorldPoint(Engine::Input::mousePosition());
    // The entities stand in the scene's own space.
    world = s->transform()->InverseTransformPoint(world);
    const Engine::Vector2 at = WorldToMazePosition(world);
    int column = static_cast<int>(std::trunc(at.x));
    int row = static_cast<int>(std::trunc(at.y));
    if (!hero->IsCellEmpty(column, row)) {
        // Tries the neighbour nearest to the touch, sideways first. At x = 3.7 the candidates are
        // columns 4 and 3, at x = 3.2 they are 3 and 2. If none is open, the blocked cell itself
        // is passed on.
        const int tries[4][2] = {{static_cast<int>(std::trunc(at.x + 0.5f)), row},
                                 {static_cast<int>(std::trunc(at.x - 0.5f)), row},
                                 {column, static_cast<int>(std::trunc(at.y + 0.5f))},
                                 {column, static_cast<int>(std::trunc(at.y - 0.5f))}};
        for (const auto& t : tries)
            if (hero->IsCellEmpty(t[0], t[1])) {
                column = t[0];
                row = t[1];
                break;
            }
    }
    // While the finger is held this runs every frame; pressed is true only in the frame where the
    // touch began.
    hero->MoveHeroTo(static_cast<float>(column), static_cast<float>(row), pressed);
}

void Maze::PlacePicture() {
    Engine::RawImage* raw = image.Get();
    Scene* s = scene.Get();
    Components::CameraComponent* sceneCamera = s ? s->sceneCamera.Get() : nullptr;
    Engine::Camera* camera = sceneCamera ? sceneCamera->renderCamera.Get() : nullptr;
    if (!raw || !camera || !raw->gameObject()->activeSelf()) return;
    auto* rect = dynamic_cast<Engine::RectTransform*>(raw->transform());
    Engine::Canvas* canvas = raw->GetComponentInParent<Engine::Canvas>();
    if (!rect || !canvas || canvas->scaleFactor() <= 0.0f) return;
    const Engine::Transform* space = s->transform();
    // Opposite corners of the field are projected to the screen and divided by the canvas scale.
    // With corners at x = 200 and 1000 and a scale of 2, the picture starts at 100 and is 400
    // wide.
    const Engine::Vector3 low = camera->WorldToScreenPoint(space->TransformPoint({-kWidth / 2.0f, -kHeight / 2.0f, 0.0f}));
    const Engine::Vector3 high = camera->WorldToScreenPoint(space->TransformPoint({kWidth / 2.0f, kHeight / 2.0f, 0.0f}));
    const float k = 1.0f / canvas->scaleFactor();
    // With anchors and pivot at the lower left, the projected low corner serves directly as the
    // position and the difference of the corners as the size.
    rect->SetAnchors(Engine::Vector2(0.0f, 0.0f), Engine::Vector2(0.0f, 0.0f));
    rect->SetPivot(Engine::Vector2(0.0f, 0.0f));
    rect->SetAnchoredPosition(Engine::Vector2(low.x * k, low.y * k));
    rect->SetSizeDelta(Engine::Vector2((high.x - low.x) * k, (high.y - low.y) * k));
}

}  // namespace ZozuVeradi::Popups::Maze
