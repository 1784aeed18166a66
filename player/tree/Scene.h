#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "player/tree/BaseBehaviour.h"
#include "player/IRenderOrder.h"

namespace Engine {
class GameObject;
class Material;
class Texture;
}  // namespace Engine

namespace ZozuVeradi {

class IHUDPanel;
class IScenePopup;

namespace Actions {
class BaseAction;
}
namespace Components {
class CameraComponent;
}

// One scene of a book: a page, the main menu, a contents scene, the HUD, the HUD popup, a
// popup or a video scene. Owns its node tree and its actions, and carries the scene's life
// cycle: prepare, awaken, start, stop, reset, pause and the per-frame tick of its actions.
class Scene : public BaseBehaviour, public IRenderOrder {
public:
    enum class Type { MainMenu = 0, Contents = 1, HUD = 2, HUDPopup = 3, Scene3D = 4, Scene2D = 5,
                      ReadPage = 6, Popup = 7, Video = 8 };
    enum class Filter { All = 0, ReadToMe = 1, ReadMySelf = 2, RateBefore = 3, RateAfter = 4 };
    enum class Transition { None = 0, Default = 1, Fade = 2, ScreenFlip = 3 };

    using ActionPtr = std::shared_ptr<Actions::BaseAction>;

    // Deepest nesting of actions within one scene's data; deeper tables are left out with a
    // logged error.
    static constexpr int MAX_ACTION_DEPTH = 128;

    Scene();
    ~Scene() override;

    void Initialize() override;
    // Puts nodes, popup and actions back into their initial state.
    void Reset() override;

    // The action factory: the actions made from data "actions" (empty entries dropped), or
    // an empty array when that is not a list.
    std::vector<ActionPtr> ParseActions(const MapPtr& data, Actions::BaseAction* parent);
    // Makes the nodes held back until the first showing and prepares the actions.
    void InitChildren();
    // A string stands for itself; a map gives its entry under the player's locale, else
    // "default"; anything else gives nothing.
    std::optional<std::string> GetLocale(const Value& o) const;

    void PreparePlaying();
    void AwakeActions();
    void StartPlaying();
    void StopPlaying();

    // Hides every HUD panel registered with the project's HUD scene (when this scene has a
    // panel list).
    void HideHUDPanels();

    bool IsPaused() const { return paused; }
    // Pauses or resumes every action of the scene; the same value changes nothing.
    void SetIsPaused(bool value);

    // Numbers the nodes depth first for the render order.
    void UpdateHierarchyOrder();

    // The scene's own copies of the 3D book's page materials (null without a 3D book).
    std::shared_ptr<Engine::Material> LeftPage();
    std::shared_ptr<Engine::Material> RightPage();

    // Render-order item: popup scenes take part in the allocation while shown.
    int32_t VirtualRenderOrder() const override { return type == Type::Popup ? 6000000 : 0; }
    int32_t SortingOrder() const override { return sortingOrder; }
    void SetSortingOrder(int32_t value) override { sortingOrder = value; }
    int32_t RendererSortingOrder() const override { return rendererSortingOrder; }
    void SetRendererSortingOrder(int32_t value) override;

    static const char* TypeName(Type type);

    // While the scene builds its nodes and actions: the services they get (ContextOf of
    // `forPlayer` and this scene), worked out once for the whole build. Null at other times
    // or for another player.
    const SharedBookContext* BuildContext(const Player* forPlayer) const;

    void Update() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    Type type = Type::MainMenu;
    Filter filter = Filter::All;
    Transition transition = Transition::Default;
    Engine::Ref<Engine::GameObject> arFloor;
    Engine::Ref<Components::CameraComponent> sceneCamera;
    Engine::Ref<IScenePopup> popup;
    std::vector<ActionPtr> actions;
    // Every action at every depth, each before its sub-actions; the owner of record.
    std::vector<ActionPtr> allSceneActions;
    // HUD panels that registered with this scene.
    std::optional<std::vector<Engine::Ref<IHUDPanel>>> hudPanels;
    std::optional<std::set<std::string>> locales;
    bool fullscreen = false;
    bool isEnabled = true;
    std::string tweenSceneTag;
    std::optional<std::map<int32_t, std::vector<std::shared_ptr<Engine::Material>>>> defaultArTextureMaterials;
    std::shared_ptr<Engine::Texture> defaultArTexture;
    ListPtr childNodes;
    bool paused = false;
    std::shared_ptr<Engine::Material> leftPage;
    std::shared_ptr<Engine::Material> rightPage;
    int32_t sortingOrder = 0;
    int32_t rendererSortingOrder = 0;

private:
    std::vector<ActionPtr> ParseActionsAt(const MapPtr& data, Actions::BaseAction* parent, int depth);
    void FindSceneCamera();
    void BindArPainting();
    void BindPagePictures();
    void BindPopupButtonPictures();
    void AttachPopup();
    // Renumbers the nodes and has the render-order manager re-sort each top-level subtree.
    void UpdateRenderHierarchy();

    // Scene ids named by the scene's popup actions (data "scene"), in action order.
    std::vector<int32_t> popupActionSceneIds_;

    // Holds the build context from its making until the end of the scope, also on a throw.
    class BuildScope;
    SharedBookContext buildContext_;
    const Player* buildContextPlayer_ = nullptr;
};

}  // namespace ZozuVeradi
