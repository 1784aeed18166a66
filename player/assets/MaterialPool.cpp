/*
 * Hands out shared materials and keeps their textures supplied. Register and RegisterScene find
 * the shader, build a key and go through Acquire, which finds or makes the material and records
 * the owner. An owner's first request for a material then subscribes it with the assets manager,
 * and each delivery writes a texture into the material, possibly long after the call has returned.
 * The materials and the record of owners belong together, so RemoveAll empties both.
 */
#include "player/assets/MaterialPool.h"

#include "engine/core/Log.h"
#include "engine/render/Material.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "player/assets/AssetsManager.h"
#include "player/tree/BaseBehaviour.h"
#include "player/Player.h"
#include "player/tree/Scene.h"

namespace ZozuVeradi {

namespace {

using TexturePtr = std::shared_ptr<Engine::Texture>;
using MaterialWeak = std::weak_ptr<Engine::Material>;

// The owner's own player comes first and the global instance is the fallback. The result is null
// when neither exists, so callers have to test it.
AssetsManager* AssetsOf(BaseBehaviour* owner) {
    Player* p = owner ? owner->player.Get() : nullptr;
    if (!p) p = Player::instance.Get();
    return p ? p->assetsManager() : nullptr;
}

// The material of a delivery, unless RemoveAll destroyed it meanwhile.
std::shared_ptr<Engine::Material> Live(const MaterialWeak& weak) {
    // The lock alone is not enough: a node may still hold the shared pointer after RemoveAll has
    // destroyed the material behind it.
    auto m = weak.lock();
    return (m && m->IsAlive()) ? m : nullptr;
}

}  // namespace

std::string MaterialPool::MaterialKey(const Engine::Shader& shader, const std::string& mainKey,
                                      const std::optional<std::string>& secondaryKey) {
    // Shader instance 12 with main key "a" gives "12.a", and with secondary key "b" it gives
    // "12.a.b".
    std::string key = std::to_string(shader.GetInstanceID()) + "." + mainKey;
    if (secondaryKey) key += "." + *secondaryKey;
    return key;
}

MaterialPool::MaterialPtr MaterialPool::Acquire(Engine::Shader* shader, const std::string& key, int32_t ownerId,
                                                bool& isNew) {
    const std::string owned = std::to_string(ownerId) + "|" + key;
    // isNew speaks of the owner, not of the material: a second node asking for an existing
    // material gets that material with isNew true, because its own subscriptions are still to be
    // made. For owner 7 and key "12.a" the record is "7|12.a".
    isNew = false;
    MaterialPtr material;
    if (auto it = materials.find(key); it != materials.end()) {
        material = it->second;
        if (registeredNodeMaterials.count(owned)) return material;
    } else {
        material = Engine::Material::Create(shader);
        materials[key] = material;
    }
    registeredNodeMaterials.insert(owned);
    isNew = true;
    return material;
}

MaterialPool::MaterialPtr MaterialPool::Register(BaseBehaviour* node, const std::optional<std::string>& shaderName,
                                                 const std::string& mainKey,
                                                 const std::optional<std::string>& secondaryKey, Function fn) {
    if (!node) return nullptr;
    const std::string name = shaderName.value_or("Default");
    Engine::Shader* shader = Engine::Shader::TryFind(kShaderPrefix + name);
    if (!shader) {
        Engine::Log::Error("Shader not found: " + name);
        return nullptr;
    }
    const std::string key = MaterialKey(*shader, mainKey, secondaryKey);
    bool isNew = false;
    MaterialPtr material = Acquire(shader, key, node->id, isNew);
    // A repeated request by the same owner ends here, so its fn is not kept; the one from the
    // first request stays subscribed.
    if (!isNew) return material;

    AssetsManager* assets = AssetsOf(node);
    if (!assets) return material;
    // The subscriptions hold the material weakly, so a callback that outlives the pool's entry
    // does not keep the material alive.
    const MaterialWeak weak = material;
    const bool hasSecondary = secondaryKey.has_value();
    assets->Register<TexturePtr>(static_cast<Engine::Object*>(node), mainKey,
                                 std::function<void(TexturePtr)>([weak, hasSecondary, fn](TexturePtr texture) {
                                     auto m = Live(weak);
                                     if (!m) return;
                                     m->SetMainTexture(texture);
                                     // With a single key, a shader that has a second slot gets the
                                     // main texture there too. With a secondary key the slot is
                                     // left to the subscription below, or a late main texture
                                     // would overwrite it.
                                     if (!hasSecondary && m->HasProperty(kSecondTexture))
                                         m->SetTexture(kSecondTexture, texture);
                                     if (fn) fn(m);
                                 }));
    // The two textures arrive independently, so fn can run while just one of them is set.
    if (hasSecondary) {
        assets->Register<TexturePtr>(static_cast<Engine::Object*>(node), *secondaryKey,
                                     std::function<void(TexturePtr)>([weak, fn](TexturePtr texture) {
                                         auto m = Live(weak);
                                         if (!m) return;
                                         m->SetTexture(kSecondTexture, texture);
                                         if (fn) fn(m);
                                     }));
    }
    return material;
}

MaterialPool::MaterialPtr MaterialPool::RegisterScene(Scene* scene, const std::optional<std::string>& shaderName,
                                                      const std::string& mainKey, Function fn) {
    if (!scene) return nullptr;
    // An empty name falls back to "Default" here, whereas Register looks up a present but empty
    // name as it stands.
    const std::string name = (shaderName && !shaderName->empty()) ? *shaderName : std::string("Default");
    Engine::Shader* shader = Engine::Shader::TryFind(kShaderPrefix + name);
    if (!shader) {
        Engine::Log::Error("Shader not found: " + name);
        return nullptr;
    }
    const std::string key = MaterialKey(*shader, mainKey, std::nullopt);
    bool isNew = false;
    MaterialPtr material = Acquire(shader, key, scene->id, isNew);
    if (!isNew) return material;

    AssetsManager* assets = AssetsOf(scene);
    if (!assets) return material;
    const MaterialWeak weak = material;
    assets->Register<TexturePtr>(static_cast<Engine::Object*>(scene), mainKey,
                                 std::function<void(TexturePtr)>([weak, fn](TexturePtr texture) {
                                     auto m = Live(weak);
                                     if (!m) return;
                                     m->SetMainTexture(texture);
                                     if (fn) fn(m);
                                 }));
    return material;
}

void MaterialPool::RemoveAll() {
    // Taken out first: destroying a material must not meet a half-emptied map.
    auto all = std::move(materials);
    // A moved-from map has no guaranteed content, so it is cleared explicitly. With the owner
    // records gone as well, the next request from any node subscribes again.
    materials.clear();
    registeredNodeMaterials.clear();
    for (auto& [key, material] : all)
        if (material) Engine::DestroyImmediate(material.get());
}

}  // namespace ZozuVeradi
