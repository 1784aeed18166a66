/*
 * Builds small pages out of node tables and checks what the text component makes of them: its
 * settings, glyph mesh, materials, scrolling, layout switch and touch box. Apart from the
 * background texture test, each test calls Page first and then fetches the component by node id
 * with TextOf, so settings must be in the table before Page runs. The mesh holds the glyph quads
 * first and 36 background vertices after them; submesh and material 0 belong to the background, 1
 * to the glyphs. Sizes in the tables are in pixels and are multiplied by kPixel before they are
 * compared with mesh positions. Fades, release physics and clipping are stepped with Frame and
 * Frames, while SetProgress and the drag handlers are checked straight after the call.
 */
#include "tests/player/components/UITextComponentFixture.h"

using namespace uitexttest;

namespace {

TEST_F(UITextComponentTest, RegisteredForUiTextAndTakesTheFontOfTheFontManager) {
    Page({TextNode(20, {"content", "Hello", "size", Vector2(300, 100)})});
    UITextComponent* t = TextOf(20);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetFont(), fontManager->font.get());
    EXPECT_EQ(t->text, "Hello");
    // The size is asserted before materials[1] is read, because an index past the end would crash
    // the run instead of failing the test.
    ASSERT_EQ(t->materials.size(), 2u);
    EXPECT_EQ(t->materials[1]->mainTexture(), fontManager->font->material()->mainTexture());
    EXPECT_GT(GlyphVertexCount(t), 0);
    // Each drawn glyph is a quad of four vertices, so a remainder would mean that the split
    // between glyph and background vertices is wrong.
    EXPECT_EQ(GlyphVertexCount(t) % 4, 0);
}

// The manager has to go before Page runs, so that the text is created without a font. Creation
// must still succeed: the component exists, logs a message and builds a mesh without glyphs.
TEST_F(UITextComponentTest, TheFontManagerInstanceIsClearedWhenDestroyedAndTextsThenDrawNothing) {
    EXPECT_EQ(FontManager::intstance, fontManager);
    Engine::DestroyImmediate(fontObject);
    EXPECT_EQ(FontManager::intstance, nullptr);
    Page({TextNode(20, {"content", "Hello", "size", Vector2(300, 100)})});
    UITextComponent* t = TextOf(20);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetFont(), nullptr);
    EXPECT_EQ(GlyphVertexCount(t), 0);
    // The nine background quads (9 x 4 = 36 vertices) are built even without a font, so code that
    // finds the background by counting back from the end of the mesh keeps working.
    EXPECT_EQ(t->mesh->vertexCount(), 36);
    EXPECT_TRUE(log.Contains("no font manager"));
}

// The locale "en" matches the key "en-US" and gives "B". No key starts with "fr", so that case
// falls back to the "default" entry and gives "A".
TEST_F(UITextComponentTest, ContentTableIsPickedByTheFirstTwoLettersOfTheLocale) {
    struct Case {
        const char* locale;
        const char* expected;
    } cases[] = {{"en", "B"}, {"fr", "A"}, {"default", "A"}};
    for (const Case& c : cases) {
        ZozuVeradi::PlayerTestAccess::SetLocale(*player, c.locale);
        // The table is made anew in each round because reading it changes it: the "default" entry
        // is gone from the caller's own map afterwards, as the last check of the loop shows. A
        // shared table would leave the later cases without their fallback.
        Value content = Value::Map({"default", "A", "en-US", "B"});
        Page({TextNode(20, {"content", content, "size", Vector2(300, 100)})});
        UITextComponent* t = TextOf(20);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->text, c.expected) << c.locale;
        EXPECT_EQ(content.AsMap()->Find("default"), nullptr) << c.locale;
    }
}

// With "de", both "de-AT" and "de-DE" match, and the later entry replaces the earlier one, giving
// "drei". The order of entries in the table therefore matters. A number as content is not turned
// into text: 5 gives an empty string, no glyphs and no scroll range.
TEST_F(UITextComponentTest, LastMatchingLocaleWinsAndOtherContentGivesNoText) {
    ZozuVeradi::PlayerTestAccess::SetLocale(*player, "de");
    Value content = Value::Map({"de-AT", "eins", "en", "two", "de-DE", "drei"});
    Page({TextNode(20, {"content", content, "size", Vector2(300, 100)}), TextNode(21, {"content", 5})});
    EXPECT_EQ(TextOf(20)->text, "drei");
    UITextComponent* empty = TextOf(21);
    EXPECT_EQ(empty->text, "");
    EXPECT_EQ(GlyphVertexCount(empty), 0);
    EXPECT_FLOAT_EQ(empty->maxValue, 0.0f);
}

// The collapsed size is the table's font_size plus 8, so 45 becomes 53 and a missing value becomes
// 8. The expanded size takes font_size without that addition: 45 stays 45, and a missing value
// gives 0. The size actually drawn is customFontSize, which starts at fontSize.
TEST_F(UITextComponentTest, FontSizeDefaultsAndSteps) {
    Page({TextNode(20, {"content", "Size", "size", Vector2(300, 100), "font_size", 45, "font_size_max", 50}),
          TextNode(21, {"content", "Size", "size", Vector2(300, 100)})});
    UITextComponent* t = TextOf(20);
    EXPECT_EQ(t->fontSize, 53);
    EXPECT_EQ(t->expandFontSize, 45);
    EXPECT_EQ(t->customFontSize, 53);
    const float height53 = GlyphExtent(t).yMax - GlyphExtent(t).yMin;

    const auto before = t->mesh->vertexVersion();
    // The starting size of 53 is already above the maximum of 50. One step up gives 55, which is
    // limited to 50, so this first "increase" makes the glyphs smaller.
    t->IncreaseTextSize();
    EXPECT_EQ(t->customFontSize, 50);
    EXPECT_NE(t->mesh->vertexVersion(), before);
    EXPECT_LT(GlyphExtent(t).yMax - GlyphExtent(t).yMin, height53);

    const auto rebuilt = t->mesh->vertexVersion();
    t->IncreaseTextSize();
    EXPECT_EQ(t->customFontSize, 50);
    // At the limit the size does not change, and the mesh must not be rebuilt either; an unchanged
    // vertex version proves that.
    EXPECT_EQ(t->mesh->vertexVersion(), rebuilt);

    // A step down starts from the limited value, not from the original 53: 50 - 2 = 48.
    t->DecreaseTextSize();
    EXPECT_EQ(t->customFontSize, 48);

    UITextComponent* plain = TextOf(21);
    EXPECT_EQ(plain->fontSize, 8);
    EXPECT_EQ(plain->expandFontSize, 0);
    EXPECT_EQ(plain->fontSizeMin, 0);
    EXPECT_EQ(plain->fontSizeMax, 50);
    EXPECT_EQ(plain->fontSizeStep, 2);
}

// Values of the wrong kind are not converted: the text "1" is not read as a number, and the number
// 1 is not read as true. Each such setting takes its default, just as if the key were absent, and
// the page still loads.
TEST_F(UITextComponentTest, SettingsOfAnotherKindOrNoTableReadAsTheDefaults) {
    struct Case {
        const char* what;
        Value node;
    } cases[] = {
        {"font_size text", TextNode(20, {"content", "x", "font_size", "big"})},
        {"font_size bool", TextNode(20, {"content", "x", "font_size", true})},
        {"font_size table", TextNode(20, {"content", "x", "font_size", Value::NewMap()})},
        {"font size bounds and steps", TextNode(20, {"content", "x", "font_size_min", "1", "font_size_max", Value::NewList(),
                                                     "font_size_step", false, "expand_font_size", "9",
                                                     "expand_font_size_min", true, "expand_font_size_max", "9",
                                                     "expand_font_size_step", Value::NewMap()})},
        {"flags, speed, alignment, colour", TextNode(20, {"content", "x", "expand_speed", "fast", "text_align", 3,
                                                          "has_background", 1, "rounded_corners", "yes", "shadow", 1,
                                                          "has_expanded_background", "no", "background_color", "red"})},
        {"no table", NodeTable(20, Table({"ui_text", 5}))},
    };
    for (const Case& c : cases) {
        // Adds the name of the case to the failure messages of this round, since all cases share
        // the same assertions.
        SCOPED_TRACE(c.what);
        ASSERT_NO_THROW(Page({c.node}));
        UITextComponent* t = TextOf(20);
        ASSERT_NE(t, nullptr);
        // The default here is 8 and not 0 because the fixed addition to the collapsed size also
        // applies to a missing font_size; the expanded size below gets no such addition.
        EXPECT_EQ(t->fontSize, 8);
        EXPECT_EQ(t->fontSizeMin, 0);
        EXPECT_EQ(t->fontSizeMax, 50);
        EXPECT_EQ(t->fontSizeStep, 2);
        EXPECT_EQ(t->expandFontSize, 0);
        EXPECT_EQ(t->expandFontSizeMin, 0);
        EXPECT_EQ(t->expandFontSizeMax, 50);
        EXPECT_EQ(t->expandFontSizeStep, 2);
        EXPECT_FLOAT_EQ(t->expandSpeed, 0.0f);
        EXPECT_EQ(t->textAnchor, Engine::TextAnchor::UpperLeft);
        EXPECT_FALSE(t->hasBackground);
        EXPECT_FALSE(t->roundedCorners);
        EXPECT_FALSE(t->hasShadow);
        EXPECT_FALSE(t->hasExpandBackground);
        EXPECT_EQ(t->backgroundColor, Engine::Color32(255, 255, 255, 255));
    }
}

// The boxes are centred on the text's origin, so a box 400 wide spans -200 to 200 pixels. Node 23
// asks for "Left" like node 20, but its name overrides the setting and centres it in both
// directions. Node 24 uses a word that is not recognised.
TEST_F(UITextComponentTest, AlignmentPlacesTheGlyphsInTheBox) {
    const Vector2 box(400, 120);
    Page({TextNode(20, {"content", "Hi", "size", box, "text_align", "Left"}),
          TextNode(21, {"content", "Hi", "size", box, "text_align", "Center"}),
          TextNode(22, {"content", "Hi", "size", box, "text_align", "Right"}),
          TextNode(23, {"content", "Hi", "size", box, "text_align", "Left"}, {"name", "VeruNameText"}),
          TextNode(24, {"content", "Hi", "size", box, "text_align", "Middle"})});
    const float half = box.x / 2 * UITextComponent::kPixel;
    const float top = box.y / 2 * UITextComponent::kPixel;
    const Extent left = GlyphExtent(TextOf(20));
    const Extent centre = GlyphExtent(TextOf(21));
    const Extent right = GlyphExtent(TextOf(22));
    const Extent named = GlyphExtent(TextOf(23));
    const Extent other = GlyphExtent(TextOf(24));
    // Left: ink starts at the left edge; right: ends at the right edge; centre: around 0.
    EXPECT_NEAR(left.xMin, -half, 0.15f);
    EXPECT_LT(left.xMax, 0.0f);
    EXPECT_NEAR(right.xMax, half, 0.15f);
    EXPECT_GT(right.xMin, 0.0f);
    EXPECT_NEAR((centre.xMin + centre.xMax) / 2, 0.0f, 0.1f);
    // Upper anchors start at the top; the named text is centred both ways.
    EXPECT_GT(left.yMax, top - 0.8f);
    EXPECT_NEAR((named.xMin + named.xMax) / 2, 0.0f, 0.1f);
    EXPECT_NEAR((named.yMin + named.yMax) / 2, 0.0f, 0.2f);
    // Anything but Center and Right is left-aligned.
    EXPECT_NEAR(other.xMin, left.xMin, 1e-4f);
}

// Both nodes have the same text and font size and differ only in box width, so any difference in
// line count comes from wrapping. The wide box must already wrap, which makes the comparison one
// between two wrapped texts.
TEST_F(UITextComponentTest, ANarrowBoxWrapsIntoMoreLines) {
    Page({TextNode(20, {"content", kLongText, "font_size", 30, "size", Vector2(900, 100)}),
          TextNode(21, {"content", kLongText, "font_size", 30, "size", Vector2(250, 100)})});
    const int wide = TextOf(20)->cachedTextGenerator().lineCount();
    const int narrow = TextOf(21)->cachedTextGenerator().lineCount();
    EXPECT_GT(wide, 1);
    EXPECT_GT(narrow, wide);
    EXPECT_GT(GlyphExtent(TextOf(21)).yMax - GlyphExtent(TextOf(21)).yMin,
              GlyphExtent(TextOf(20)).yMax - GlyphExtent(TextOf(20)).yMin);
    // Every glyph stays inside the narrow box horizontally.
    const float half = 250.0f / 2 * UITextComponent::kPixel;
    EXPECT_GE(GlyphExtent(TextOf(21)).xMin, -half - 0.05f);
    EXPECT_LE(GlyphExtent(TextOf(21)).xMax, half + 0.05f);
}

// Node 20 fits its box and node 21 overflows it, so the same steps must hide one thumb and show
// the other. It is the thumb's parent object that is switched on and off, which is why each thumb
// gets a holder of its own.
TEST_F(UITextComponentTest, AFittingTextHasNothingToScrollHidesItsThumbsAndIgnoresDrags) {
    Page({TextNode(20, {"content", "Short", "size", Vector2(400, 200)}),
          TextNode(21, {"content", kLongText, "font_size", 30, "size", Vector2(300, 120)})});
    for (int id : {20, 21}) {
        UITextComponent* t = TextOf(id);
        auto* holder = Engine::GameObject::Create("thumb-holder", t->transform());
        auto* thumbObject = Engine::GameObject::Create("thumb", holder->transform());
        auto* thumb = thumbObject->AddComponent<FakeThumb>();
        // The thumb has to be assigned before the next two calls, as they are what switches its
        // holder and sends it a value.
        t->scrollButton = Engine::Ref<IScrollThumb>(thumb);
        t->UpdateScrollVisibility();
        t->SetProgress(0.0f, true);
        EXPECT_EQ(holder->activeSelf(), id == 21) << id;
        // The thumb receives a value even when the text has nothing to scroll and the holder is
        // hidden.
        ASSERT_FALSE(thumb->values.empty());
    }
    UITextComponent* fits = TextOf(20);
    EXPECT_FLOAT_EQ(fits->maxValue, 0.0f);
    EXPECT_FLOAT_EQ(fits->minValue, 0.0f);
    auto e = Pointer(ScreenOf(fits));
    fits->OnBeginDrag(e);
    // With an empty range the drag is refused at its start.
    EXPECT_FALSE(fits->scrolling);
    EXPECT_GT(TextOf(21)->maxValue, 0.0f);
}

// Covers a progress outside 0 to 1. The stored progress keeps the full overshoot, while the drawn
// offset and the thumb are limited to a tenth of the range beyond the end; release then brings the
// progress back over several frames.
TEST_F(UITextComponentTest, RubberBandAndReleasePhysics) {
    Page({TextNode(20, {"content", kLongText, "font_size", 30, "size", Vector2(300, 120)})});
    UITextComponent* t = TextOf(20);
    const float range = t->maxValue - t->minValue;
    // Guards the offset check below: with a range near zero, any offset would look correct.
    ASSERT_GT(range, 1.0f);
    auto* holder = Engine::GameObject::Create("thumb-holder", t->transform());
    auto* thumb = Engine::GameObject::Create("thumb", holder->transform())->AddComponent<FakeThumb>();
    t->scrollButton = Engine::Ref<IScrollThumb>(thumb);

    t->SetProgress(-0.3f, false);
    EXPECT_FLOAT_EQ(t->progress, -0.3f);
    // Scrolling moves the live vertices, while initialVertices keeps the unscrolled layout, so the
    // difference is the offset being drawn.
    const float offset = t->mesh->vertices()[0].y - t->initialVertices[0].y;
    // The progress of -0.3 is drawn as -0.1, so the glyphs move by -0.1 of the range and not by
    // -0.3.
    EXPECT_NEAR(offset, -0.1f * range, 1e-4f);
    ASSERT_FALSE(thumb->values.empty());
    EXPECT_NEAR(thumb->values.back(), -0.1f, 1e-6f);
    // The background keeps its place.
    const int last = t->mesh->vertexCount() - 1;
    EXPECT_FLOAT_EQ(t->mesh->vertices()[last].y, t->initialVertices[last].y);

    // Released with a small speed toward the start: it decays by 0.95, then 0.9 outside the
    // range, while the progress is pulled back by clamp01(dt x 10) of its excess.
    t->scrolling = false;
    t->speed = -0.05f;
    const float dt = 1.0f / 60.0f;
    // Worked through: the speed goes from -0.05 to -0.0475, the progress from -0.3 to -0.3475, and
    // the speed then drops to -0.04275. The pull is 10/60 of the excess, which leaves the progress
    // at about -0.2896.
    Frame(dt);
    float speed = -0.05f * 0.95f;
    float p = -0.3f + speed;
    speed *= 0.9f;
    p -= p * (dt * 10.0f);
    EXPECT_NEAR(t->speed, speed, 1e-5f);
    EXPECT_NEAR(t->progress, p, 1e-5f);
    Frame(dt);
    // The second frame starts from the already damped speed and gives a progress of about -0.2752.
    // Checking two frames in a row catches a change in the order of the steps that a single frame
    // might hide.
    speed *= 0.95f;
    p += speed;
    speed *= 0.9f;
    p -= p * (dt * 10.0f);
    EXPECT_NEAR(t->speed, speed, 1e-5f);
    EXPECT_NEAR(t->progress, p, 1e-5f);

    Frames(120, dt);
    EXPECT_NEAR(t->progress, 0.0f, 0.01f);
    // Exact equality is intended. Repeated multiplication alone would leave a tiny non-zero speed
    // after 120 frames, so the component has to set it to zero once it is small enough.
    EXPECT_EQ(t->speed, 0.0f);
}

// A drag counts only along the text's own up direction, so turning the text changes which screen
// movement scrolls it. Both texts have equal content and boxes, which lets their travel be
// compared at the end.
TEST_F(UITextComponentTest, DraggingUpScrollsAndARotatedTextScrollsWithHorizontalDrags) {
    Page({TextNode(20, {"content", kLongText, "font_size", 30, "size", Vector2(300, 120)}),
          TextNode(21, {"content", kLongText, "font_size", 30, "size", Vector2(300, 120)})});
    UITextComponent* upright = TextOf(20);
    UITextComponent* turned = TextOf(21);
    turned->transform()->SetLocalEulerAngles({0.0f, 0.0f, 90.0f});

    const Vector2 s = ScreenOf(upright);
    auto down = Pointer(s);
    upright->OnBeginDrag(down);
    ASSERT_TRUE(upright->scrolling);
    auto sideways = Pointer({s.x + 40.0f, s.y});
    upright->OnDrag(sideways);
    // Moving 40 pixels sideways has no part along the upright text's up direction, so the progress
    // stays at exactly 0.
    EXPECT_FLOAT_EQ(upright->progress, 0.0f);
    auto up = Pointer({s.x, s.y + 40.0f});
    upright->OnDrag(up);
    EXPECT_GT(upright->progress, 0.0f);
    upright->OnEndDrag(up);
    EXPECT_FALSE(upright->scrolling);

    const Vector2 r = ScreenOf(turned);
    auto press = Pointer(r);
    turned->OnBeginDrag(press);
    auto vertical = Pointer({r.x, r.y + 40.0f});
    turned->OnDrag(vertical);
    // A small tolerance is used here, unlike for the upright text, because the rotation leaves
    // rounding errors in the projected movement.
    EXPECT_NEAR(turned->progress, 0.0f, 1e-6f);
    // Turned a quarter anticlockwise, the text's own up points left.
    auto leftwards = Pointer({r.x - 40.0f, r.y});
    turned->OnDrag(leftwards);
    const float progressed = turned->progress;
    EXPECT_GT(progressed, 0.0f);
    // The travel matches the upright text's for the same distance.
    EXPECT_NEAR(progressed * turned->maxValue, upright->progress * upright->maxValue, 1e-3f);
}

// A switch fades the text out, changes the layout and fades it in again. isActive is false from
// the request until the end, and requests made in that time are dropped rather than queued. Child
// nodes marked ui_text_expanded show only in the expanded layout, unmarked ones only in the
// collapsed layout.
TEST_F(UITextComponentTest, LayoutSwitchRaisesOneEventThenCompletes) {
    Value expandedChild = NodeTable(30, Table({}), {"ui_text_expanded", true});
    Value collapsedChild = NodeTable(31, Table({}));
    Page({TextNode(20,
                   {"content", kLongText, "font_size", 30, "size", Vector2(300, 120), "expand_size", Vector2(600, 400),
                    "expand_position", Vector2(-100, -50), "expand_speed", 0.2f},
                   {"nodes", Value::List({expandedChild, collapsedChild})})});
    UITextComponent* t = TextOf(20);
    ZozuVeradi::Node* expandedNode = project->GetNode(30);
    ZozuVeradi::Node* collapsedNode = project->GetNode(31);
    ASSERT_NE(expandedNode, nullptr);
    EXPECT_FALSE(expandedNode->Visible());
    EXPECT_TRUE(collapsedNode->Visible());

    std::vector<std::string> events;
    // The listeners append to one shared list so that the order of the events is checked as well
    // as their number.
    t->onCollapse.Add([&] { events.push_back("collapse"); });
    t->onExpand.Add([&] { events.push_back("expand"); });
    t->onCompleteAnimation.Add([&] { events.push_back("complete"); });

    t->SetIsExpanded(false);  // already collapsed
    Frames(20);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(t->isActive);

    t->SetIsExpanded(true);
    EXPECT_FALSE(t->isActive);
    t->SetIsExpanded(false);  // during the fade-out: ignored
    // After three frames the fade is under way but the layout has not changed yet, so IsExpanded
    // still reports the old state.
    Frames(3);
    EXPECT_FALSE(t->IsExpanded());
    EXPECT_LT(t->node->Opacity(), 1.0f);
    Frames(30);
    EXPECT_TRUE(t->IsExpanded());
    // Had the request made during the fade been queued, "collapse" would follow in this list.
    EXPECT_EQ(events, (std::vector<std::string>{"expand", "complete"}));
    EXPECT_TRUE(t->isActive);
    EXPECT_FLOAT_EQ(t->node->Opacity(), 1.0f);
    EXPECT_TRUE(expandedNode->Visible());
    EXPECT_FALSE(collapsedNode->Visible());
    // The expanded layout sits in its own box.
    const Extent e = GlyphExtent(t);
    // The expanded box starts at its x position and extends to the right: -100 plus half of 600
    // puts its centre at 200 pixels.
    const float cx = (-100 + 300) * UITextComponent::kPixel;
    EXPECT_NEAR((e.xMin + e.xMax) / 2, cx, 600 * UITextComponent::kPixel / 2);
    // The collapsed box ends at 150 pixels (half of 300), so ink beyond that proves that the
    // expanded box is in use.
    EXPECT_GT(e.xMax, 150 * UITextComponent::kPixel);

    events.clear();
    // A tap on a HUD object collapses every expanded text of the book.
    ASSERT_TRUE(ZozuVeradi::Misc::PhysicsRaycaster2D::collapseExpandedTexts);
    ZozuVeradi::Misc::PhysicsRaycaster2D::collapseExpandedTexts(project);
    Frames(30);
    EXPECT_FALSE(t->IsExpanded());
    EXPECT_EQ(events, (std::vector<std::string>{"collapse", "complete"}));
    EXPECT_FALSE(expandedNode->Visible());
    EXPECT_TRUE(collapsedNode->Visible());
}

// Of the four fade values, y changes with text left below the box and w with text left above it:
// 15 where the text continues, 1000 where it does not. At progress 0 only y is 15, at 0.5 both
// are, at 1 only w matters. The short text keeps 1000 everywhere.
TEST_F(UITextComponentTest, EdgeFadeTargetsFollowWhereTheTextContinues) {
    Page({TextNode(20, {"content", kLongText, "font_size", 30, "size", Vector2(300, 120)}),
          TextNode(21, {"content", "Short", "size", Vector2(300, 120)})});
    UITextComponent* t = TextOf(20);
    Frame();
    EXPECT_EQ(t->clipFadeTarget, Vector4(1000, 15, 1000, 1000));
    t->SetProgress(0.5f, false);
    EXPECT_EQ(t->clipFadeTarget, Vector4(1000, 15, 1000, 15));
    t->SetProgress(1.0f, false);
    EXPECT_EQ(t->clipFadeTarget.w, 15.0f);
    EXPECT_EQ(TextOf(21)->clipFadeTarget, Vector4(1000, 1000, 1000, 1000));

    // The current fades ease toward the target and reach the font material.
    t->SetProgress(0.5f, false);
    // The target changes at once in SetProgress, but the material gets the eased value, so it
    // needs about a second of frames to settle.
    Frames(60);
    const Vector4 shown = t->materials[1]->GetVector("_ClipFade");
    EXPECT_NEAR(shown.y, 15.0f, 0.01f);
    EXPECT_NEAR(shown.w, 15.0f, 0.01f);
    EXPECT_NEAR(shown.x, 1000.0f, 0.01f);
}

TEST_F(UITextComponentTest, ClipRectangleGoesToTheFontMaterialInViewportCoordinates) {
    Page({TextNode(20, {"content", kLongText, "font_size", 30, "size", Vector2(300, 120), "padding", Vector4(1, 1, 1, 1)})});
    UITextComponent* t = TextOf(20);
    Frame();
    // A padding of 1 on each side takes 28 pixels off the width and the height in total, leaving
    // 272 x 92, half of which is 136 x 46.
    const float halfW = (300 - 28) / 2.0f * UITextComponent::kPixel;
    const float halfH = (120 - 28) / 2.0f * UITextComponent::kPixel;
    EXPECT_NEAR(t->clipRect.xMin(), -halfW, 1e-4f);
    EXPECT_NEAR(t->clipRect.yMax(), halfH, 1e-4f);
    Engine::Camera* cam = CameraOf(10)->RenderCamera();
    const Vector3 lo = cam->WorldToViewportPoint({-halfW, -halfH, 0.0f});
    const Vector3 hi = cam->WorldToViewportPoint({halfW, halfH, 0.0f});
    const Vector4 rect = t->materials[1]->GetVector("_TextClipRect");
    // Viewport coordinates run from 0 to 1 and the material expects -1 to 1, so 0.25 becomes -0.5.
    // The rectangle is stored as the low corner followed by the high corner.
    EXPECT_NEAR(rect.x, 2 * lo.x - 1, 1e-4f);
    EXPECT_NEAR(rect.y, 2 * lo.y - 1, 1e-4f);
    EXPECT_NEAR(rect.z, 2 * hi.x - 1, 1e-4f);
    EXPECT_NEAR(rect.w, 2 * hi.y - 1, 1e-4f);
    t->transform()->SetLocalEulerAngles({0.0f, 0.0f, 30.0f});
    Frame();
    // The material receives the negated rotation of the text.
    EXPECT_NEAR(t->materials[1]->GetFloat("_Angle"), -30.0f, 1e-3f);
}

// The background vertices are in the mesh whether or not a background was asked for. What decides
// about drawing is the index list of submesh 0, which is empty for the bare text.
TEST_F(UITextComponentTest, BackgroundPanelIsNineQuadsAndDrawsOnlyWhenAsked) {
    Page({TextNode(20, {"content", "Panel", "size", Vector2(200, 100)}),
          TextNode(21, {"content", "Panel", "size", Vector2(200, 100), "has_background", true,
                        "background_color", Engine::Color32(10, 20, 30, 40), "rounded_corners", true,
                        "shadow", true})});
    UITextComponent* bare = TextOf(20);
    UITextComponent* panel = TextOf(21);
    ASSERT_EQ(bare->mesh->subMeshCount(), 2);
    EXPECT_TRUE(bare->mesh->GetIndices(0).empty());
    EXPECT_FALSE(bare->mesh->GetIndices(1).empty());
    EXPECT_EQ(bare->mesh->vertexCount(), GlyphVertexCount(bare) + 36);
    EXPECT_EQ(bare->materials[0]->GetTexture("_MainTex"), nullptr);

    const auto& tri = panel->mesh->GetIndices(0);
    // Nine quads of two triangles each need 9 x 6 = 54 indices.
    ASSERT_EQ(tri.size(), 54u);
    // The background starts right after the glyphs, so n is its first vertex; n to n + 3 form the
    // lower left corner quad and n + 32 to n + 35 the upper right one.
    const int n = GlyphVertexCount(panel);
    EXPECT_EQ(tri[0], static_cast<uint32_t>(n + 1));
    EXPECT_EQ(tri[1], static_cast<uint32_t>(n));
    EXPECT_EQ(tri[2], static_cast<uint32_t>(n + 2));
    const auto& v = panel->mesh->vertices();
    const float u = UITextComponent::kPixel;
    // The panel is 71 pixels larger than the text box in each direction: 271 x 171 pixels here.
    // Its corner quads are 68.5 pixels wide, and only the parts between them stretch.
    const float W = (200 + 71) * u, H = (100 + 71) * u;
    EXPECT_NEAR(v[n].x, -W / 2, 1e-5f);
    EXPECT_NEAR(v[n].y, -H / 2, 1e-5f);
    EXPECT_NEAR(v[n + 1].x, -W / 2 + 68.5f * u, 1e-5f);
    EXPECT_NEAR(v[n + 35].x, W / 2 - 68.5f * u, 1e-5f);
    EXPECT_NEAR(v[n + 35].y, H / 2, 1e-5f);
    const auto uv = panel->mesh->GetUVs(0);
    EXPECT_EQ(uv[n], Vector2(0, 0));
    // Vertex n + 2 is the inner corner of the first quad. Its texture coordinate is the middle of
    // the texture, so each corner quad shows a quarter of it.
    EXPECT_EQ(uv[n + 2], Vector2(0.5f, 0.5f));
    EXPECT_EQ(uv[n + 34], Vector2(1, 1));
    const Engine::Color32 c = panel->mesh->colors32()[n];
    EXPECT_EQ(c.r, 10);
    EXPECT_EQ(c.g, 20);
    EXPECT_EQ(c.b, 30);
    // The alpha comes from the component's own colour, not from the 40 given in background_color;
    // only red, green and blue are taken from the setting.
    EXPECT_EQ(c.a, panel->color.a);
    EXPECT_EQ(panel->materials[0]->mainTexture(), UITextComponent::BackgroundTexture("Textures/ui_text_background_shadow"));
}

// The equality of the two results for one path means that the texture is kept and shared, so
// changing it would affect all texts that use it. An unknown path gives null.
TEST_F(UITextComponentTest, BackgroundTexturesAreRoundedAndMadeOnce) {
    auto plain = UITextComponent::BackgroundTexture("Textures/ui_text_background");
    auto shadow = UITextComponent::BackgroundTexture("Textures/ui_text_background_shadow");
    ASSERT_TRUE(plain);
    ASSERT_TRUE(shadow);
    EXPECT_EQ(plain, UITextComponent::BackgroundTexture("Textures/ui_text_background"));
    EXPECT_NE(plain, shadow);
    EXPECT_EQ(UITextComponent::BackgroundTexture("Textures/other"), nullptr);
    const int w = plain->width();
    const int h = plain->height();
    // Centre lines fully inside, outer corner empty, the box edge between.
    EXPECT_EQ(Px(plain, w / 2, h / 2).a, 255);
    EXPECT_EQ(Px(plain, w / 2, 0).a, 0);
    EXPECT_EQ(Px(plain, 0, 0).a, 0);
    // The rounded corner: along the diagonal the fill starts later than along an edge.
    int edgeStart = 0, diagonalStart = 0;
    while (edgeStart < w && Px(plain, edgeStart, h / 2).a < 128) ++edgeStart;
    while (diagonalStart < w && Px(plain, diagonalStart, diagonalStart).a < 128) ++diagonalStart;
    EXPECT_GT(diagonalStart, edgeStart + 2);
    // The shadow variant has a dark soft border outside the same box.
    const Engine::Color32 ring = Px(shadow, edgeStart - 4, h / 2);
    EXPECT_GT(ring.a, 0);
    EXPECT_LT(ring.r, 100);
    EXPECT_EQ(Px(shadow, w / 2, h / 2).r, 255);
}

// Text layout depends on the camera's zoom, and clipping and dragging on its render camera. A zoom
// of zero must not put infinite or undefined positions into the mesh.
TEST_F(UITextComponentTest, ZoomOfZeroAndAMissingRenderCameraAreGuarded) {
    Page({TextNode(20, {"content", kLongText, "font_size", 30, "size", Vector2(300, 120)})});
    UITextComponent* t = TextOf(20);
    const std::vector<Vector3> normal = t->mesh->vertices();
    CameraComponent* camera = CameraOf(10);
    camera->zoom = 0.0f;
    // The two calls force a rebuild under the zero zoom and cancel each other out: 38 to 40 and
    // back to 38. The mesh can therefore be compared with the one saved before.
    t->IncreaseTextSize();
    t->DecreaseTextSize();
    ASSERT_EQ(t->mesh->vertexCount(), static_cast<int>(normal.size()));
    for (const Vector3& p : t->mesh->vertices()) {
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    }
    // k falls back to 2.05, the same as a zoom of 1.
    EXPECT_NEAR(t->mesh->vertices()[0].x, normal[0].x, 1e-5f);
    Frame();

    camera->renderCamera = nullptr;
    const Vector4 before = t->materials[1]->GetVector("_TextClipRect");
    t->UpdateClipping();
    Frame();
    // Without a render camera the clip rectangle cannot be converted, so the material keeps its
    // last one, and a drag does not begin.
    EXPECT_EQ(t->materials[1]->GetVector("_TextClipRect"), before);
    auto e = Pointer({100, 100});
    t->OnBeginDrag(e);
    EXPECT_FALSE(t->scrolling);
}

TEST_F(UITextComponentTest, WordNumbersAreCarriedInTheSecondUvSet) {
    Page({TextNode(20, {"content", "one two  three", "size", Vector2(600, 100)})});
    UITextComponent* t = TextOf(20);
    const auto uv1 = t->mesh->GetUVs(1);
    std::map<int, int> verticesPerWord;
    for (int i = 0; i < GlyphVertexCount(t); ++i) ++verticesPerWord[static_cast<int>(uv1[i].x)];
    // Spaces add no vertices: "one" and "two" give 3 x 4 = 12 each and "three" gives 5 x 4 = 20.
    // The double space does not count as an extra, empty word.
    EXPECT_EQ(verticesPerWord, (std::map<int, int>{{0, 12}, {1, 12}, {2, 20}}));
    // In text order: the first quad belongs to word 0, the last to word 2.
    EXPECT_EQ(uv1[0].x, 0.0f);
    EXPECT_EQ(uv1[GlyphVertexCount(t) - 1].x, 2.0f);
}

// A rebuilt font atlas can move glyphs within the texture, which makes the stored texture
// coordinates stale, so each tracked text has to rebuild its mesh. Counts are compared with the
// starting count rather than with fixed numbers, so other users of the font do not matter.
TEST_F(UITextComponentTest, TrackedWhileEnabledAndRebuiltWhenTheAtlasIsRebuilt) {
    Page({TextNode(20, {"content", "Track me", "size", Vector2(300, 100)})});
    UITextComponent* t = TextOf(20);
    Engine::Font* font = fontManager->font.get();
    const std::size_t base = ZozuVeradi::UI::FontUpdateTracker::TrackedCount(font);
    EXPECT_GE(base, 1u);
    const auto version = t->mesh->vertexVersion();
    Engine::Font::textureRebuilt().Raise(font);
    EXPECT_NE(t->mesh->vertexVersion(), version);

    t->gameObject()->SetActive(false);
    EXPECT_EQ(ZozuVeradi::UI::FontUpdateTracker::TrackedCount(font), base - 1);
    t->gameObject()->SetActive(true);
    EXPECT_EQ(ZozuVeradi::UI::FontUpdateTracker::TrackedCount(font), base);
    // The text is active and tracked again at this point, so the drop by one shows that
    // destruction itself removes it. An entry left behind would refer to a destroyed component at
    // the next rebuild.
    Engine::DestroyImmediate(t->gameObject());
    EXPECT_EQ(ZozuVeradi::UI::FontUpdateTracker::TrackedCount(font), base - 1);
}

// The collider follows the size of the background panel, 271 x 171 pixels for a 200 x 100 box,
// even though this text has no background to draw.
TEST_F(UITextComponentTest, TheTouchBoxCoversThePanelOfTheLayout) {
    Page({TextNode(20, {"content", "Box", "size", Vector2(200, 100)})});
    UITextComponent* t = TextOf(20);
    Engine::BoxCollider* box = t->boxCollider.Get();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(t->ColliderReferenceCount(), 1);
    EXPECT_TRUE(box->enabled());
    // Made on reset at the text size, then grown to the panel by the mesh build.
    EXPECT_NEAR(box->size().x, (200 + 71) * UITextComponent::kPixel, 1e-5f);
    EXPECT_NEAR(box->size().y, (100 + 71) * UITextComponent::kPixel, 1e-5f);
    EXPECT_NEAR(box->size().z, 0.01f, 1e-6f);
    // Hidden nodes do not take touches.
    t->node->SetVisible(false);
    EXPECT_FALSE(box->enabled());
    t->node->SetVisible(true);
    EXPECT_TRUE(box->enabled());
    EXPECT_EQ(t->clipFadeCurrent, Vector4(1000, 1000, 1000, 1000));
}

}  // namespace
