// The jigsaw popup: its atlas counts, the materials it makes at each preparation, and the
// board it switches on and off.

#include "engine/render/Material.h"
#include "engine/render/Texture2D.h"
#include "minigames/jigsaw/JigsawPopup.h"
#include "player/switch/PopupFactory.h"
#include "tests/minigames/jigsaw/JigsawFixture.h"

using namespace jigsawtest;
using ZozuVeradi::Popups::JigsawPopup;

namespace {

// Runs a jigsaw popup against the fixture's board, from the bare count check through Initialize to
// PreparePlaying. Initialize sizes the atlas list from the scene data that MakePopup has put in
// place; PreparePlaying makes materials by the template's count and deals them to the board's
// pieces, so the popup's data must be set before it. Refusals are read from the fixture's log.
TEST_F(JigsawBoardTest, AtlasCountsOutsideTheRangeAreRefused) {
    struct Case {
        int32_t count;
        int32_t result;
        bool error;
    };
    // Zero passes without an error and 64 is the highest count taken. A refused count comes back
    // as 0 and is not clamped: 65 gives 0, not 64.
    const Case cases[] = {{0, 0, false}, {2, 2, false}, {64, 64, false}, {-1, 0, true}, {65, 0, true}, {INT32_MAX, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        log.Clear();
        EXPECT_EQ(JigsawPopup::CheckedAtlasCount(c.count, "atlas_count"), c.result);
        EXPECT_EQ(log.Count("refused atlas_count", Engine::LogLevel::Error), c.error ? 1u : 0u);
    }
}

class JigsawPopupTest : public JigsawBoardTest {
protected:
    // Null if the factory's result is not a JigsawPopup. The popups share the fixture's one scene,
    // so each call replaces the data an earlier popup was given.
    JigsawPopup* MakePopup(Value sceneData) {
        scene->data = sceneData.AsMap();
        scene->player = player;
        auto* popup = dynamic_cast<JigsawPopup*>(ZozuVeradi::PopupFactory::Create("jigsaw", *scene->gameObject()));
        if (popup) popup->SetScene(scene);
        return popup;
    }
};

TEST_F(JigsawPopupTest, EachPreparationMakesOneMaterialPerTemplateAtlas) {
    JigsawPopup* popup = MakePopup(Value::Map({"jigsaw_type", "meadow", "jigsaw_atlas_count", 1}));
    ASSERT_TRUE(popup);
    popup->Initialize();
    EXPECT_EQ(popup->jigsawType.value_or("-"), "meadow");
    ASSERT_EQ(popup->atlases.size(), 1u);
    auto atlas = std::make_shared<Engine::Texture2D>(4, 4);
    auto picture = std::make_shared<Engine::Texture2D>(8, 6);
    // Filled by hand once Initialize has made the slot, and before PreparePlaying, which hands the
    // texture to the material.
    popup->atlases[0] = atlas;
    popup->image = picture;
    // The template asks for two atlases, the scene subscribed to one.
    popup->data = Template({PieceTable(0, 0, 200, 150, 0), PieceTable(200, 0, 200, 150, 1), PieceTable(-200, 0, 200, 150, 2)}, 2);
    popup->PreparePlaying();
    ASSERT_EQ(popup->atlasMaterials.size(), 2u);
    EXPECT_EQ(popup->atlasMaterials[0]->mainTexture(), atlas);
    // Index 1 is past the single slot in atlases, so the material is still made but has no main
    // texture.
    EXPECT_FALSE(popup->atlasMaterials[1]->mainTexture());
    for (const auto& m : popup->atlasMaterials) {
        EXPECT_EQ(m->shader(), board->shader);
        EXPECT_EQ(m->GetTexture("_ImageTex"), picture);
    }
    EXPECT_TRUE(board->gameObject()->activeSelf());
    ASSERT_EQ(board->pieces.size(), 3u);
    // The x position tells the pieces apart: 0 uses atlas 0, 200 uses atlas 1 and -200 uses atlas
    // 2, one past the two materials.
    for (const auto& p : board->pieces) {
        // An atlas number past the materials draws without one.
        if (p->x == -200)
            EXPECT_FALSE(p->hasCustomMaterial());
        else
            EXPECT_EQ(p->material(), popup->atlasMaterials[p->x == 0 ? 0 : 1]);
    }
    // Must be a copy: through a reference, the comparison after the second PreparePlaying would
    // set an element against itself.
    const auto first = popup->atlasMaterials;
    popup->StopPlaying();
    EXPECT_FALSE(board->gameObject()->activeSelf());
    popup->PreparePlaying();
    ASSERT_EQ(popup->atlasMaterials.size(), 2u);
    EXPECT_NE(popup->atlasMaterials[0], first[0]);

    // The win goes through the popup's completion: without a player popup open nothing breaks.
    popup->UpdateRenderOrder(1234);
    EXPECT_EQ(board->jigsawCanvas->sortingOrder(), 1234);
}

TEST_F(JigsawPopupTest, BadAtlasCountsSubscribeToNothingAndMakeNoMaterials) {
    for (int32_t count : {-3, 1000}) {
        SCOPED_TRACE(count);
        log.Clear();
        JigsawPopup* popup = MakePopup(Value::Map({"jigsaw_type", "meadow", "jigsaw_atlas_count", count}));
        ASSERT_TRUE(popup);
        popup->Initialize();
        EXPECT_TRUE(popup->atlases.empty());
        popup->data = Template({PieceTable(0, 0)}, count);
        popup->PreparePlaying();
        EXPECT_TRUE(popup->atlasMaterials.empty());
        // One refusal comes from Initialize for the scene's count and one from PreparePlaying for
        // the template's, so neither relies on the other's check.
        EXPECT_EQ(log.Count("refused", Engine::LogLevel::Error), 2u);
        popup->StopPlaying();
        Engine::Object::DestroyImmediate(popup);
    }
    // Without a type the popup has none.
    JigsawPopup* popup = MakePopup(Value::Map({"jigsaw_type", 5}));
    popup->Initialize();
    // The type is given here, but as the number 5: a value that is not text leaves the optional
    // empty.
    EXPECT_FALSE(popup->jigsawType.has_value());
}

}  // namespace
