#include "player/tree/ComponentFactory.h"

#include <array>
#include <string>
#include <utility>

#include "engine/core/Log.h"

namespace ZozuVeradi {

namespace {

constexpr std::array<ComponentFactory::TypeInfo, 20> kTypes{{
    {"mesh", "ZozuVeradi.Components.MeshComponent"},
    {"glow_mesh", "ZozuVeradi.Components.GlowMeshComponent"},
    {"ui_text", "ZozuVeradi.Components.UITextComponent"},
    {"button", "ZozuVeradi.Components.ButtonComponent"},
    {"tapzone", "ZozuVeradi.Components.TapZoneComponent"},
    {"frame_animation", "ZozuVeradi.Components.FrameAnimationComponent"},
    {"particles", "ZozuVeradi.Components.ParticlesComponent"},
    {"scroll", "ZozuVeradi.Components.ScrollComponent"},
    {"pages_panel", "ZozuVeradi.Components.PagesPanelComponent"},
    {"video", "ZozuVeradi.Components.VideoComponent"},
    {"engine_object", "ZozuVeradi.Components.EngineObjectComponent"},
    {"camera", "ZozuVeradi.Components.CameraComponent"},
    {"audio", "ZozuVeradi.Components.AudioComponent"},
    {"karaoke", "ZozuVeradi.Components.KaraokeComponent"},
    {"mask", "ZozuVeradi.Components.MaskComponent"},
    {"maze_component", "ZozuVeradi.Components.MazeComponent"},
    {"timeline", "ZozuVeradi.Components.TimelineComponent"},
    {"scroll_button", "ZozuVeradi.Components.ScrollButtonComponent"},
    {"anchor", "ZozuVeradi.Components.AnchorComponent"},
    {"spline", "ZozuVeradi.Components.SplineComponent"},
}};

int IndexOf(std::string_view typeName) {
    for (std::size_t i = 0; i < kTypes.size(); ++i)
        if (kTypes[i].typeName == typeName) return static_cast<int>(i);
    return -1;
}

std::array<ComponentFactory::Creator, kTypes.size()>& Creators() {
    static std::array<ComponentFactory::Creator, kTypes.size()> creators;
    return creators;
}

}  // namespace

std::span<const ComponentFactory::TypeInfo> ComponentFactory::Types() { return kTypes; }

const ComponentFactory::TypeInfo* ComponentFactory::Find(std::string_view typeName) {
    int i = IndexOf(typeName);
    return i < 0 ? nullptr : &kTypes[static_cast<std::size_t>(i)];
}

bool ComponentFactory::Register(std::string_view typeName, Creator creator) {
    int i = IndexOf(typeName);
    if (i < 0) return false;
    Creators()[static_cast<std::size_t>(i)] = std::move(creator);
    return true;
}

void ComponentFactory::Unregister(std::string_view typeName) {
    int i = IndexOf(typeName);
    if (i >= 0) Creators()[static_cast<std::size_t>(i)] = nullptr;
}

bool ComponentFactory::IsRegistered(std::string_view typeName) {
    int i = IndexOf(typeName);
    return i >= 0 && static_cast<bool>(Creators()[static_cast<std::size_t>(i)]);
}

Components::BaseComponent* ComponentFactory::Create(BaseBehaviour& owner, std::string_view typeName) {
    int i = IndexOf(typeName);
    if (i < 0) {
        Engine::Log::Error("Unknown component: " + std::string(typeName));
        return nullptr;
    }
    const Creator& make = Creators()[static_cast<std::size_t>(i)];
    if (!make) {
        Engine::Log::Error(std::string("Not Implemented: ") + kTypes[static_cast<std::size_t>(i)].className);
        return nullptr;
    }
    return make(owner);
}

}  // namespace ZozuVeradi
