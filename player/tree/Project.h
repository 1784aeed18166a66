#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "player/tree/IdTable.h"
#include "player/tree/BaseBehaviour.h"

namespace ZozuVeradi {

namespace Actions {
class BaseAction;
class PopupAction;
}  // namespace Actions

// The root of a loaded book: builds one Scene per entry of the data "scenes", remembers
// the special scenes, keeps the book's one id space and computes the page list.
class Project : public BaseBehaviour {
public:
    enum class ProjectType { TwoD = 0, ThreeD = 1 };

    // One entry of the id space: an object made from data (node or scene) or an action.
    struct Reference {
        Engine::Ref<BaseBehaviour> object;
        std::weak_ptr<Actions::BaseAction> action;
    };

    void Initialize() override;
    // Recomputes `pages` and refreshes what shows the page list.
    void UpdatePages();
    // The page test: enabled, in the player's language, a page type, passing its filter.
    bool IsPage(const Scene& scene) const;

    bool Is3D() const { return type == ProjectType::ThreeD; }
    bool Is2D() const { return type == ProjectType::TwoD; }

    // Objects made from data keep the first registration of an id.
    void RegisterObject(int32_t objectId, BaseBehaviour* object);
    // Actions replace whatever was registered under their id.
    void RegisterAction(int32_t actionId, const std::shared_ptr<Actions::BaseAction>& action);
    // Lookups in the id space; null when the id names nothing of that kind (or it is gone).
    BaseBehaviour* GetObject(int32_t objectId) const;
    Node* GetNode(int32_t objectId) const;
    Scene* GetScene(int32_t objectId) const;
    std::shared_ptr<Actions::BaseAction> GetAction(int32_t actionId) const;

    std::string uuid;
    std::vector<Engine::Ref<Scene>> scenes;
    std::vector<Engine::Ref<Scene>> pages;
    Engine::Ref<Scene> mainMenuScene;
    Engine::Ref<Scene> hudScene;
    Engine::Ref<Scene> hudPopupScene;
    // Set and cleared by the popup action whose popup is open.
    std::weak_ptr<Actions::PopupAction> currentPopupAction;
    IdTable<Reference> references;
    ProjectType type = ProjectType::TwoD;
    bool IsAugmentedReality = false;

private:
    void BindBookTextures();
};

}  // namespace ZozuVeradi
