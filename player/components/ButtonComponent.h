#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/input/EventInterfaces.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"
#include "player/PlayerServices.h"
#include "player/ScreenOrientationManager.h"
#include "player/components/AnchorComponent.h"
#include "player/components/MeshComponent.h"

namespace ZozuVeradi {
class AudioManager;
class Player;
}
namespace ZozuVeradi::Misc {
class PanelMovement;
}

namespace ZozuVeradi::Components {

// The command of a button, by its "ui_type".
enum class ButtonType : int32_t {
    None = 0,
    Exit = 1,
    Contents = 2,
    Settings = 3,
    MainMenu = 4,
    ReadToMe = 5,
    ReadMyself = 6,
    Previous = 7,
    Next = 8,
    Url = 9,
    Panel = 10,
    TogglePanel = 11,
    SwipeLeft = 12,
    SwipeRight = 13,
    PopupComplete = 14,
    PopupClose = 15,
    Rate = 19,
    Social = 20,
    UITextExpand = 21,
    UITextCollapse = 22,
    UITextSizePlus = 23,
    UITextSizeMinus = 24,
};
// How the panel toggle of a TogglePanel button shows its children.
enum class ButtonPanelFade : int32_t { Fade = 0, MoveFromCenter = 1 };

// What a button reads from its table beyond the mesh settings.
struct ButtonSettings {
    ButtonType type = ButtonType::None;
    // Entries that were not strings are kept as empty names.
    std::vector<std::string> tags;
    std::vector<int32_t> linkedPanelIds;
    ButtonPanelFade fadeType = ButtonPanelFade::Fade;
    Engine::Vector3 movement;
    bool anchored = false;
    int32_t targetScene = -1;
    std::string url;
    // "safe_area"; on by default in the HUD.
    bool safeAreaEnabled = false;
    // The "normal" and "active" looks; both null without a "normal" table.
    std::shared_ptr<const MeshShape> normalShape;
    std::shared_ptr<const MeshShape> activeShape;

    static ButtonSettings Read(const MapPtr& data, const BaseComponent& owner);
    bool operator==(const ButtonSettings& o) const;
};

// The push button of pages, menus, popups and the HUD: a mesh with a normal and an active
// look, a command chosen by "ui_type" that runs on click, audio-tag switches whose look follows
// the tags, screen-edge anchoring corrected for the aspect ratio and the safe area, and the
// page-shader highlight of the pressed button on the 3D book's read and contents pages.
class ButtonComponent : public ComponentOf<ButtonComponent, ButtonSettings, MeshComponent>,
                        public IPageButton,
                        public Engine::IPointerDownHandler,
                        public Engine::IPointerUpHandler,
                        public Engine::IPointerEnterHandler,
                        public Engine::IPointerExitHandler,
                        public Engine::IPointerClickHandler,
                        public Engine::IBeginDragHandler,
                        public Engine::IDragHandler {
public:
    using Type = ButtonType;
    using PanelFade = ButtonPanelFade;
    using ScreenOrientation = ScreenOrientationManager::ScreenOrientation;

    // Aspect ratio the book's layout is made for (16:9).
    static constexpr float kReferenceAspect = 1.7777778f;
    static constexpr float kAnchorTime = 0.2f;

    ButtonComponent();
    ~ButtonComponent() override;

    // The command for a "ui_type" text (exact match; anything else is None).
    static Type ParseType(const std::string& uiType);

    // ---- reset ----
    void Reset() override;
    void SetMask(const Engine::Vector4& maskRect) override;

    // ---- looks ----
    bool Active() const { return active; }
    void SetActive(bool value);

    // Handler of the audio manager's change event.
    void AudioStateChange(const std::string& tag, bool value);
    // The button's place in the page-highlight numbering it shares with karaoke texts.
    int32_t GetKaraokeIndex();

    // ---- anchoring ----
    void OnOrientationChange(ScreenOrientation orientation);
    void AutoAnchor(ScreenOrientation orientation, bool animated);

    // ---- IPageButton ----
    Kind PageButtonKind() const override;
    Node* PageButtonNode() const override;

    // ---- pointer events ----
    void OnPointerDown(Engine::PointerEventData& eventData) override;
    void OnPointerEnter(Engine::PointerEventData& eventData) override;
    void OnPointerExit(Engine::PointerEventData& eventData) override;
    void OnPointerUp(Engine::PointerEventData& eventData) override;
    void OnPointerClick(Engine::PointerEventData& eventData) override;
    void OnBeginDrag(Engine::PointerEventData& eventData) override;
    void OnDrag(Engine::PointerEventData& eventData) override;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Update() override;

    // ---- fields ----
    std::shared_ptr<Engine::Mesh> normalMesh;
    std::shared_ptr<Engine::Mesh> activeMesh;
    std::vector<MaterialPtr> normalMaterials;
    std::vector<MaterialPtr> activeMaterials;
    std::optional<std::vector<MaterialPtr>> activeMaterialsClone;
    bool active = false;
    bool isOver = false;
    int32_t karaokeIndex = -1;
    // The sliding panel of a Panel button.
    Engine::Ref<Misc::PanelMovement> panelMovement;

protected:
    // Both looks; the normal one is shown.
    void CreateMesh() override;
    void CreateRenderer() override;
    // Builds one look; no mesh and no materials without a shape.
    void CreateSubMesh(const std::shared_ptr<const MeshShape>& shape, bool generateCollider,
                       std::shared_ptr<Engine::Mesh>& outMesh, std::vector<MaterialPtr>& outMaterials, bool normal);
    // Closed position: where the node is now; open: that plus `movement`.
    virtual void UpdatePanelMovementPosition();

private:
    // Follows the audio tags (settings buttons) and the screen orientation; once.
    void Subscribe();
    // Whether one of the tags is off in the audio manager (tested in order).
    bool AnyTagOff() const;
    // Shows the materials of the current look on the renderer.
    void ShowLookMaterials();
    void OnActiveTextureChanged(const MaterialPtr& material, int index);
    void RunCommand();
    void ClickContents();
    void ClickSettings();
    void ClickReadingMode(bool readMyself);
    void ClickRate();
    void ClickSocial();
    void ClickSwipe(bool left);
    void ClickText();
    void PlayClickSound();
    // Writes value into "_Active" of the page materials (only those holding `onlyIf`, when given).
    void SetPageHighlight(float value, const float* onlyIf);

    Scene* OwnScene() const;
    Player* OwnPlayer() const;
    AudioManager* Audio() const;
    ScreenOrientationManager* Orientation() const;

    Engine::EventHandle audioHandle_{};
    Engine::Ref<AudioManager> audioSubscribed_;
    Engine::EventHandle orientationHandle_{};
    Engine::Ref<ScreenOrientationManager> orientationSubscribed_;
    // The screen of the last anchoring.
    AnchorScreen anchoredFor_;
};

}  // namespace ZozuVeradi::Components
