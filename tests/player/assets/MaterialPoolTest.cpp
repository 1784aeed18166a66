/*
 * Checks a pool that hands out one shared material for each combination of shader and texture
 * keys, and fills in the textures as the assets come and go. Registering a node or scene returns
 * the material at once and subscribes to its pictures; LoadScene and UnloadScene then drive the
 * deliveries, which set the texture slots and run the callback. The fixture's two shaders differ
 * in whether they declare a second texture, which decides what the pool may set.
 */
#include "player/assets/MaterialPool.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/render/Material.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "tests/player/ManagersFixture.h"

using namespace ZozuVeradi;
using MaterialPtr = MaterialPool::MaterialPtr;

namespace {

// Builds and registers a small shader under the "ZozuVeradi/" prefix, which the tests leave out
// when they name it to the pool. Without secondTexture the second sampler is not declared at all,
// so a material of that shader has no such property. A failed registration marks the test as
// failed but still returns null.
Engine::Shader* RegisterShader(const std::string& name, bool secondTexture) {
    std::string source = "@shader ZozuVeradi/" + name +
                         "\n@vertex\nvoid main() { gl_Position = _MVP * vec4(a_Position, 1.0); }\n"
                         "@fragment\nuniform sampler2D _MainTex;\n";
    if (secondTexture) source += "uniform sampler2D _SecondTex;\n";
    source += "void main() { fragColor = texture(_MainTex, vec2(0.5)); }\n";
    std::string error;
    Engine::Shader* s = Engine::Shader::Register(source, &error);
    EXPECT_TRUE(s) << error;
    return s;
}

// "ZozuVeradi/Default" from the shipped shaders, or a stand-in when none is shipped.
Engine::Shader* DefaultShader() {
    // Looked up first, so that a shipped shader is used as it is and not registered over.
    if (Engine::Shader* s = Engine::Shader::TryFind("ZozuVeradi/Default")) return s;
    return RegisterShader("Default", true);
}

// Puts a pool on the player object and registers both shaders before the assets are opened, so a
// test can start with Register straight away.
class MaterialPoolTest : public managers::ManagersTest {
protected:
    void SetUp() override {
        ManagersTest::SetUp();
        pool_ = playerObject_->AddComponent<MaterialPool>();
        player_->setup.materialPool = pool_;
        twoTextures_ = RegisterShader("PoolTestTwoTextures", true);
        oneTexture_ = RegisterShader("PoolTestOneTexture", false);
        ASSERT_TRUE(OpenAssets());
    }

    // Records every delivery: the material and the user value.
    struct Journal {
        // Filled in step with users: entry i of both belongs to the same delivery.
        std::vector<MaterialPtr> materials;
        std::vector<int> users;
    };
    // The callback keeps a reference to the journal, so the journal has to live as long as
    // deliveries can still arrive.
    std::function<void(MaterialPtr, int)> Into(Journal& j) {
        return [&j](MaterialPtr m, int user) {
            j.materials.push_back(m);
            j.users.push_back(user);
        };
    }

    MaterialPool* pool_ = nullptr;
    Engine::Shader* twoTextures_ = nullptr;
    Engine::Shader* oneTexture_ = nullptr;
};

TEST_F(MaterialPoolTest, SameShaderAndKeysShareOneMaterialWithSubscriptionsPerScene) {
    Scene* pageA = MakeScene(10);
    Scene* pageB = MakeScene(20);
    Node* a = MakeNode(pageA, 101);
    Node* b = MakeNode(pageB, 201);
    Journal ja, jb;
    // The last argument is a user value that comes back with each delivery; 7 and 8 tell the two
    // nodes' subscriptions apart.
    MaterialPtr ma = pool_->Register<int>(a, std::string("PoolTestTwoTextures"), "shared", std::nullopt, Into(ja), 7);
    MaterialPtr mb = pool_->Register<int>(b, std::string("PoolTestTwoTextures"), "shared", std::nullopt, Into(jb), 8);
    ASSERT_TRUE(ma);
    EXPECT_EQ(ma, mb);
    EXPECT_EQ(ma->shader(), twoTextures_);
    EXPECT_EQ(pool_->materials.size(), 1u);
    // Dependencies are counted by scene id and then by asset key, so sharing the material does not
    // merge the two scenes' claims on the picture.
    EXPECT_EQ(assets_->scopeDependencies[10]["shared"], 1);
    EXPECT_EQ(assets_->scopeDependencies[20]["shared"], 1);
    // Nothing is loaded yet: the subscriptions wait for the picture.
    EXPECT_TRUE(ja.materials.empty());
    EXPECT_FALSE(ma->mainTexture());

    // Each scene's load and release reaches the shared material through its own node.
    LoadScene(pageA);
    // Asserted first, because two null textures would also compare equal on the next check.
    ASSERT_TRUE(Asset("shared"));
    EXPECT_EQ(ma->mainTexture(), Asset("shared"));
    ASSERT_EQ(ja.materials.size(), 1u);
    EXPECT_EQ(ja.materials[0], ma);
    EXPECT_EQ(ja.users[0], 7);
    // Page 20 was never loaded, yet its node is told too: both subscriptions wait for the same
    // asset.
    EXPECT_EQ(jb.materials.size(), 1u);
    EXPECT_EQ(jb.users.back(), 8);
    UnloadScene(pageA);
    // The release is a delivery as well. It clears the texture and calls back again, which brings
    // the first journal from 1 entry to 2.
    EXPECT_FALSE(ma->mainTexture());
    EXPECT_EQ(ja.materials.size(), 2u);
}

TEST_F(MaterialPoolTest, SecondRegistrationOfANodeOnlyReturnsTheMaterial) {
    Scene* page = MakeScene(10);
    Node* node = MakeNode(page, 101);
    Journal first, second;
    MaterialPtr m1 = pool_->Register<int>(node, std::string("PoolTestOneTexture"), "photo", std::nullopt, Into(first), 1);
    // The node already has this material, so the call returns it before subscribing: the second
    // callback is dropped and the dependency count stays at 1.
    MaterialPtr m2 = pool_->Register<int>(node, std::string("PoolTestOneTexture"), "photo", std::nullopt, Into(second), 2);
    EXPECT_EQ(m1, m2);
    EXPECT_EQ(assets_->scopeDependencies[10]["photo"], 1);
    // The registration key is the node id, a bar and the material key, here "101|" followed by the
    // shader's instance id and ".photo". The pool holds a single material, so begin() is the right
    // one.
    EXPECT_EQ(pool_->registeredNodeMaterials.count("101|" + pool_->materials.begin()->first), 1u);
    LoadScene(page);
    EXPECT_EQ(first.materials.size(), 1u);
    EXPECT_TRUE(second.materials.empty());
}

TEST_F(MaterialPoolTest, MaterialKeyNamesShaderAndTextureKeys) {
    const std::string id = std::to_string(twoTextures_->GetInstanceID());
    EXPECT_EQ(MaterialPool::MaterialKey(*twoTextures_, "shared", std::nullopt), id + ".shared");
    EXPECT_EQ(MaterialPool::MaterialKey(*twoTextures_, "shared", std::string("photo")), id + ".shared.photo");
    // An empty secondary key is not the same as none: it leaves a trailing dot and so names a
    // different material.
    EXPECT_EQ(MaterialPool::MaterialKey(*twoTextures_, "shared", std::string()), id + ".shared.");

    Node* node = MakeNode(MakeScene(10), 101);
    MaterialPtr plain = pool_->Register(node, std::string("PoolTestTwoTextures"), "shared", std::nullopt);
    // The same node may register again here because its registrations are told apart by material
    // key, and the three keys differ.
    MaterialPtr withEmpty = pool_->Register(node, std::string("PoolTestTwoTextures"), "shared", std::string());
    MaterialPtr otherShader = pool_->Register(node, std::string("PoolTestOneTexture"), "shared", std::nullopt);
    EXPECT_NE(plain, withEmpty);
    EXPECT_NE(plain, otherShader);
    EXPECT_EQ(pool_->materials.count(id + ".shared."), 1u);
}

TEST_F(MaterialPoolTest, ShaderNamesForNodesAndScenes) {
    Engine::Shader* defaultShader = DefaultShader();
    ASSERT_TRUE(defaultShader);
    Scene* page = MakeScene(10);
    Node* node = MakeNode(page, 101);

    MaterialPtr absent = pool_->Register(node, std::nullopt, "shared", std::nullopt);
    ASSERT_TRUE(absent);
    EXPECT_EQ(absent->shader(), defaultShader);

    // An empty name is looked up as it is, as "ZozuVeradi/" alone.
    EXPECT_FALSE(pool_->Register(node, std::string(), "shared", std::nullopt));
    // Counted before the next lookup, whose message begins with the same words.
    EXPECT_EQ(log_->Count("Shader not found: ", Engine::LogLevel::Error), 1);
    EXPECT_FALSE(pool_->Register(node, std::string("NoSuchShader"), "shared", std::nullopt));
    EXPECT_TRUE(log_->Contains("Shader not found: NoSuchShader"));

    // For a scene both mean "Default".
    Journal j;
    // The scene form takes no secondary key.
    MaterialPtr sceneAbsent = pool_->Register<int>(page, std::nullopt, "photo", Into(j), 3);
    MaterialPtr sceneEmpty = pool_->Register<int>(page, std::string(), "photo", Into(j), 4);
    ASSERT_TRUE(sceneAbsent);
    EXPECT_EQ(sceneAbsent->shader(), defaultShader);
    EXPECT_EQ(sceneAbsent, sceneEmpty);  // same key and owner: the second only returns it
    LoadScene(page);
    // One delivery with the first user value; the 4 of the repeated registration was never
    // subscribed.
    EXPECT_EQ(j.users, (std::vector<int>{3}));
}

TEST_F(MaterialPoolTest, WithoutSecondaryKeyBothSlotsShowTheMainTexture) {
    Scene* page = MakeScene(10);
    Node* node = MakeNode(page, 101);
    MaterialPtr two = pool_->Register(node, std::string("PoolTestTwoTextures"), "shared", std::nullopt);
    MaterialPtr one = pool_->Register(node, std::string("PoolTestOneTexture"), "shared", std::nullopt);
    LoadScene(page);
    EXPECT_EQ(two->mainTexture(), Asset("shared"));
    // With no secondary key the main picture goes into the second slot too, as the shader declares
    // it.
    EXPECT_EQ(two->GetTexture(MaterialPool::kSecondTexture), Asset("shared"));
    EXPECT_EQ(one->mainTexture(), Asset("shared"));
    // The pool must not add the property to a material whose shader lacks it.
    EXPECT_EQ(one->FindProperty(Engine::Shader::PropertyToID(MaterialPool::kSecondTexture)), nullptr);
}

TEST_F(MaterialPoolTest, WithSecondaryKeySecondSlotFollowsOnlyTheSecondaryTexture) {
    Scene* page = MakeScene(10);
    Node* node = MakeNode(page, 101);
    Journal j;
    MaterialPtr m = pool_->Register<int>(node, std::string("PoolTestTwoTextures"), "shared", std::string("photo"), Into(j), 5);
    EXPECT_TRUE(j.materials.empty());
    // The secondary picture counts as a dependency of the scene, so loading the scene brings it in
    // as well.
    EXPECT_EQ(assets_->scopeDependencies[10]["photo"], 1);
    LoadScene(page);
    ASSERT_TRUE(Asset("photo"));
    EXPECT_EQ(m->mainTexture(), Asset("shared"));
    EXPECT_EQ(m->GetTexture(MaterialPool::kSecondTexture), Asset("photo"));
    // "shared" and "photo" each call the same callback once, so one load gives 2 entries.
    EXPECT_EQ(j.materials.size(), 2u);  // one call per subscription
}

TEST_F(MaterialPoolTest, UnresolvedKeyStillGivesTheMaterial) {
    Node* node = MakeNode(MakeScene(10), 101);
    int calls = 0;
    MaterialPtr m = pool_->Register(node, std::string("PoolTestOneTexture"), "no-such-picture", std::nullopt,
                                    [&](MaterialPtr) { ++calls; });
    // An unknown key costs the texture and the callback, not the material, so callers can still
    // draw with it.
    ASSERT_TRUE(m);
    EXPECT_FALSE(m->mainTexture());
    EXPECT_EQ(calls, 0);
}

TEST_F(MaterialPoolTest, RemoveAllDestroysTheMaterialsAndStartsAfresh) {
    Scene* page = MakeScene(10);
    Node* node = MakeNode(page, 101);
    int calls = 0;
    MaterialPtr before = pool_->Register(node, std::string("PoolTestOneTexture"), "shared", std::nullopt,
                                         [&](MaterialPtr) { ++calls; });
    pool_->RemoveAll();
    // The shared pointer keeps the C++ object readable after the engine object is destroyed, which
    // is why it can still be questioned here.
    EXPECT_FALSE(before->IsAlive());
    EXPECT_TRUE(pool_->materials.empty());
    EXPECT_TRUE(pool_->registeredNodeMaterials.empty());

    // The old subscription no longer touches the destroyed material.
    LoadScene(page);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(before->mainTexture());

    // Works for the same node because RemoveAll also forgot its registration; a remembered one
    // would count as a repeat.
    MaterialPtr after = pool_->Register(node, std::string("PoolTestOneTexture"), "shared", std::nullopt);
    ASSERT_TRUE(after);
    // A real comparison, since the pointer held in before keeps the old address from being reused.
    EXPECT_NE(after, before);
    EXPECT_EQ(after->mainTexture(), Asset("shared"));  // loaded already: delivered at once
}

}  // namespace
