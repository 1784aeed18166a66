/*
 * Connects the type names used in book data to the code that makes their components. One constant
 * table drives it: RegisterAll first declares all the names to the factory, then registers a maker
 * for each one that has none yet. It also installs two hooks, through which the raycaster and the
 * player services reach the text and mesh components, and registers the engine object templates.
 */
#include "player/components/ComponentTypes.h"

#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/GameObject.h"
#include "player/tree/ComponentFactory.h"
#include "player/PhysicsRaycaster2D.h"
#include "player/PlayerServices.h"
#include "player/tree/Project.h"
#include "player/components/AnchorComponent.h"
#include "player/components/AudioComponent.h"
#include "player/components/ButtonComponent.h"
#include "player/components/CameraComponent.h"
#include "player/components/FrameAnimationComponent.h"
#include "player/components/EngineObjectComponent.h"
#include "player/components/EngineObjectTemplates.h"
#include "player/components/GlowMeshComponent.h"
#include "player/components/KaraokeComponent.h"
#include "player/components/MaskComponent.h"
#include "player/components/MeshComponent.h"
#include "player/components/PagesPanelComponent.h"
#include "player/components/ParticlesComponent.h"
#include "player/components/PlaceholderComponent.h"
#include "player/components/ScrollButtonComponent.h"
#include "player/components/ScrollComponent.h"
#include "player/components/SplineComponent.h"
#include "player/components/TapZoneComponent.h"
#include "player/components/TimelineComponent.h"
#include "player/components/UITextComponent.h"
#include "player/components/VideoComponent.h"

namespace ZozuVeradi::Components {

namespace {

// One row of the table below. A new component kind needs only a row here, and RegisterAll picks it
// up in both of its loops.
struct Kind {
    // Views a string literal, so it stays valid for the whole run.
    std::string_view typeName;
    const char* className;
    // Null while the class is not built: a PlaceholderComponent stands in.
    BaseComponent* (*make)(BaseBehaviour& owner);
};

// Every component kind of the book format, in the order of its table, and what makes it.
constexpr Kind kKinds[] = {
    {"mesh", "ZozuVeradi.Components.MeshComponent", &ComponentFactory::Add<MeshComponent>},
    {"glow_mesh", "ZozuVeradi.Components.GlowMeshComponent", &ComponentFactory::Add<GlowMeshComponent>},
    {"ui_text", "ZozuVeradi.Components.UITextComponent", &ComponentFactory::Add<UITextComponent>},
    {"button", "ZozuVeradi.Components.ButtonComponent", &ComponentFactory::Add<ButtonComponent>},
    {"tapzone", "ZozuVeradi.Components.TapZoneComponent", &ComponentFactory::Add<TapZoneComponent>},
    {"frame_animation", "ZozuVeradi.Components.FrameAnimationComponent", &ComponentFactory::Add<FrameAnimationComponent>},
    {"scroll", "ZozuVeradi.Components.ScrollComponent", &ComponentFactory::Add<ScrollComponent>},
    {"particles", "ZozuVeradi.Components.ParticlesComponent", &ComponentFactory::Add<ParticlesComponent>},
    {"pages_panel", "ZozuVeradi.Components.PagesPanelComponent", &ComponentFactory::Add<PagesPanelComponent>},
    {"video", "ZozuVeradi.Components.VideoComponent", &ComponentFactory::Add<VideoComponent>},
    {"engine_object", "ZozuVeradi.Components.EngineObjectComponent", &ComponentFactory::Add<EngineObjectComponent>},
    {"camera", "ZozuVeradi.Components.CameraComponent", &ComponentFactory::Add<CameraComponent>},
    {"audio", "ZozuVeradi.Components.AudioComponent", &ComponentFactory::Add<AudioComponent>},
    {"karaoke", "ZozuVeradi.Components.KaraokeComponent", &ComponentFactory::Add<KaraokeComponent>},
    {"mask", "ZozuVeradi.Components.MaskComponent", &ComponentFactory::Add<MaskComponent>},
    {"maze_component", "ZozuVeradi.Components.MazeComponent", nullptr},
    {"scroll_button", "ZozuVeradi.Components.ScrollButtonComponent", &ComponentFactory::Add<ScrollButtonComponent>},
    {"timeline", "ZozuVeradi.Components.TimelineComponent", &ComponentFactory::Add<TimelineComponent>},
    {"anchor", "ZozuVeradi.Components.AnchorComponent", &ComponentFactory::Add<AnchorComponent>},
    {"spline", "ZozuVeradi.Components.SplineComponent", &ComponentFactory::Add<SplineComponent>},
};

}  // namespace

// Safe to repeat as far as makers and hooks go, since each is set only when absent. Declare and
// the template registration run on every call, so they have to accept being repeated.
void ComponentTypes::RegisterAll() {
    std::vector<ComponentFactory::TypeInfo> types;
    types.reserve(std::size(kKinds));
    // Declares rows with a null maker as well, so the factory knows the name and class of every
    // kind.
    for (const Kind& kind : kKinds) types.push_back({kind.typeName, kind.className});
    ComponentFactory::Declare(types);
    for (const Kind& kind : kKinds) {
        // A maker registered before this call wins, which lets a caller replace a component by
        // registering its own first.
        if (ComponentFactory::IsRegistered(kind.typeName)) continue;
        if (kind.make) {
            ComponentFactory::Register(kind.typeName, kind.make);
            continue;
        }
        // The placeholder is told which class it stands in for. In the present table only
        // "maze_component" takes this path; giving its row a maker is enough to end it.
        std::string className = kind.className;
        ComponentFactory::Register(kind.typeName, [className](BaseBehaviour& owner) -> BaseComponent* {
            return owner.gameObject()->AddComponent<PlaceholderComponent>(className);
        });
    }
    // Set only while empty, so a handler installed earlier stays. A null project, or one without a
    // game object, leaves nothing to collapse. Otherwise the search starts at the project's root
    // and so reaches texts in all scenes below it, skipping those that are not active and enabled.
    if (!Misc::PhysicsRaycaster2D::collapseExpandedTexts) {
        Misc::PhysicsRaycaster2D::collapseExpandedTexts = [](Project* project) {
            Engine::GameObject* root = project ? project->gameObject() : nullptr;
            if (!root) return;
            for (UITextComponent* text : root->GetComponentsInChildren<UITextComponent>(false))
                if (text->isActiveAndEnabled()) text->SetIsExpanded(false);
        };
    }
    EngineObjectTemplates::RegisterAll();
    // Wrapped in a lambda so that the hook's owner can clear the mesh cache without depending on
    // MeshComponent; like the hook above, it never replaces one already set.
    if (!PlayerHooks::clearMeshCache) PlayerHooks::clearMeshCache = [] { MeshComponent::ClearCache(); };
}

}  // namespace ZozuVeradi::Components
