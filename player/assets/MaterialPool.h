#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/Behaviour.h"
#include "player/PlayerServices.h"

namespace Engine {
class Material;
class Shader;
}  // namespace Engine

namespace ZozuVeradi {

class BaseBehaviour;
class Scene;

// Shared materials of a book, one per shader and set of texture keys. The textures come and
// go with the scenes through asset subscriptions of the nodes (and scenes) that asked for the
// material; the materials themselves stay until RemoveAll. Nodes hold the materials but must
// not destroy them.
class MaterialPool : public Engine::Behaviour, public IMaterialPool {
public:
    using MaterialPtr = std::shared_ptr<Engine::Material>;
    using Function = std::function<void(MaterialPtr)>;

    static constexpr const char* kShaderPrefix = "ZozuVeradi/";
    static constexpr const char* kSecondTexture = "_SecondTex";

    // The material of shader "ZozuVeradi/" + shaderName (absent: "Default") with the texture
    // keys, subscribing `node` to them on its first registration for that material. fn (may
    // be empty) runs on each delivery of a texture, the first time during this call when
    // the key resolves. Null, with a logged error, when there is no such shader.
    MaterialPtr Register(BaseBehaviour* node, const std::optional<std::string>& shaderName,
                         const std::string& mainKey, const std::optional<std::string>& secondaryKey,
                         Function fn = {});

    // The same, with `user` passed as the second argument of every call of fn.
    template <class T>
    MaterialPtr Register(BaseBehaviour* node, const std::optional<std::string>& shaderName,
                         const std::string& mainKey, const std::optional<std::string>& secondaryKey,
                         std::function<void(MaterialPtr, std::type_identity_t<T>)> fn, T user) {
        return Register(node, shaderName, mainKey, secondaryKey, Bind(std::move(fn), std::move(user)));
    }

    // A scene's material: an absent or empty shader name means "Default", no secondary
    // texture; the scene's subscription sets only the main texture.
    template <class T>
    MaterialPtr Register(Scene* scene, const std::optional<std::string>& shaderName, const std::string& mainKey,
                         std::function<void(MaterialPtr, std::type_identity_t<T>)> fn, T user) {
        return RegisterScene(scene, shaderName, mainKey, Bind(std::move(fn), std::move(user)));
    }
    MaterialPtr RegisterScene(Scene* scene, const std::optional<std::string>& shaderName, const std::string& mainKey,
                              Function fn = {});

    // Destroys every material and forgets every key (the book is unloaded).
    void RemoveAll() override;

    // The key of a material: shader instance id, "." + main key, and "." + secondary key
    // when one is given.
    static std::string MaterialKey(const Engine::Shader& shader, const std::string& mainKey,
                                   const std::optional<std::string>& secondaryKey);

    // Set on the player's object; the shaders are found by name.
    std::vector<Engine::Shader*> shaders;
    std::map<std::string, MaterialPtr> materials;
    // Owner id + "|" + material key of every owner whose subscriptions exist.
    std::set<std::string> registeredNodeMaterials;

private:
    template <class T>
    static Function Bind(std::function<void(MaterialPtr, T)> fn, T user) {
        if (!fn) return {};
        return [fn = std::move(fn), user = std::move(user)](MaterialPtr m) { fn(std::move(m), user); };
    }

    // The material for key, made with shader when new; `isNew` tells whether the owner must
    // subscribe.
    MaterialPtr Acquire(Engine::Shader* shader, const std::string& key, int32_t ownerId, bool& isNew);
};

}  // namespace ZozuVeradi
