/*
 * Checks a process-wide tracker that files text elements under their font and hooks the engine's
 * texture-rebuilt event while it holds at least one of them. FakeText elements go in through
 * TrackText, the event is raised by hand or by overfilling a real atlas, and the elements'
 * counters show who was told. The tracker keeps state between tests, so each test takes its
 * elements out again, or lets an App's end do it, before they go out of scope.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/App.h"
#include "engine/text/Font.h"
#include "player/assets/FontUpdateTracker.h"

using ZozuVeradi::UI::FontUpdateTracker;
using ZozuVeradi::UI::ITextTrack;

namespace {

class FakeText : public ITextTrack {
public:
    // The font is a plain pointer, so whoever creates the element keeps the font alive; null
    // stands for an element without a font.
    explicit FakeText(Engine::Font* f) : font(f) {}
    Engine::Font* GetFont() const override { return font; }
    void FontTextureChanged() override {
        // Counted before the callback runs, so a callback that untracks its own element still
        // leaves the call recorded.
        ++changes;
        if (onChange) onChange();
    }
    Engine::Font* font;
    int changes = 0;
    std::function<void()> onChange;
};

class FontUpdateTrackerTest : public ::testing::Test {
protected:
    void SetUp() override {
        fontA = Engine::Font::Default();
        fontB = Engine::Font::CreateFromFile(Engine::Font::DefaultFontPath(), "second");
        ASSERT_TRUE(fontA);
        ASSERT_TRUE(fontB);
        // A listener left over from an earlier test would be counted into baseHandlers, and
        // Handlers() would then read one too low.
        ASSERT_FALSE(FontUpdateTracker::IsListening());
        baseHandlers = Engine::Font::textureRebuilt().count();
    }
    std::size_t Handlers() const { return Engine::Font::textureRebuilt().count() - baseHandlers; }

    // Declared before the fonts, so it is built first and destroyed after they are released.
    Engine::App app;
    std::shared_ptr<Engine::Font> fontA, fontB;
    std::size_t baseHandlers = 0;
};

TEST_F(FontUpdateTrackerTest, TrackingTwiceRegistersOnceAndUntrackingAStrangerChangesNothing) {
    FakeText a(fontA.get()), stranger(fontA.get());
    FontUpdateTracker::TrackText(&a);
    FontUpdateTracker::TrackText(&a);
    EXPECT_EQ(FontUpdateTracker::TrackedCount(fontA.get()), 1u);
    EXPECT_EQ(Handlers(), 1u);

    // The stranger has the same font as the tracked element, so removal has to match the element
    // itself and not just its font.
    FontUpdateTracker::UntrackText(&stranger);
    EXPECT_EQ(FontUpdateTracker::TrackedCount(fontA.get()), 1u);
    EXPECT_TRUE(FontUpdateTracker::IsListening());

    Engine::Font::textureRebuilt().Raise(fontA.get());
    EXPECT_EQ(a.changes, 1);
    EXPECT_EQ(stranger.changes, 0);

    FontUpdateTracker::UntrackText(&a);
    EXPECT_FALSE(FontUpdateTracker::IsListening());
    EXPECT_EQ(Handlers(), 0u);
}

TEST_F(FontUpdateTrackerTest, ElementsTrackedUnderAnAppAreForgottenWithIt) {
    FakeText a(fontA.get());
    {
        // A second App inside the fixture's one. Its end at the closing brace empties the tracker
        // without any UntrackText call.
        Engine::App inner;
        FontUpdateTracker::TrackText(&a);
        EXPECT_EQ(Handlers(), 1u);
    }
    EXPECT_EQ(Handlers(), 0u);
    EXPECT_FALSE(FontUpdateTracker::IsListening());
    EXPECT_EQ(FontUpdateTracker::TrackedCount(fontA.get()), 0u);
    // A pointer still held by the tracker would show up here as a change.
    Engine::Font::textureRebuilt().Raise(fontA.get());
    EXPECT_EQ(a.changes, 0);
}

TEST_F(FontUpdateTrackerTest, ListensExactlyWhileSomethingOfAnyFontIsTracked) {
    FakeText a1(fontA.get()), a2(fontA.get()), b(fontB.get());
    FontUpdateTracker::TrackText(&a1);
    // Tracked between the two elements of the other font, so the order check below also covers
    // mixed registrations.
    FontUpdateTracker::TrackText(&b);
    FontUpdateTracker::TrackText(&a2);
    EXPECT_EQ(Handlers(), 1u);

    // Only the elements of the rebuilt font are told, in registration order.
    std::vector<const FakeText*> order;
    a1.onChange = [&] { order.push_back(&a1); };
    a2.onChange = [&] { order.push_back(&a2); };
    b.onChange = [&] { order.push_back(&b); };
    Engine::Font::textureRebuilt().Raise(fontA.get());
    EXPECT_EQ(order, (std::vector<const FakeText*>{&a1, &a2}));

    FontUpdateTracker::UntrackText(&a1);
    FontUpdateTracker::UntrackText(&b);
    // The second font has no elements left now, but a2 still holds the one shared handler in
    // place.
    EXPECT_TRUE(FontUpdateTracker::IsListening());
    EXPECT_EQ(Handlers(), 1u);
    FontUpdateTracker::UntrackText(&a2);
    EXPECT_FALSE(FontUpdateTracker::IsListening());
    EXPECT_EQ(Handlers(), 0u);
    // A second removal of the last one does not touch the engine event again.
    FontUpdateTracker::UntrackText(&a2);
    EXPECT_EQ(Handlers(), 0u);

    Engine::Font::textureRebuilt().Raise(fontA.get());
    EXPECT_EQ(order.size(), 2u);
}

TEST_F(FontUpdateTrackerTest, AnElementWithoutFontIsIgnored) {
    FakeText none(nullptr);
    FontUpdateTracker::TrackText(&none);
    EXPECT_FALSE(FontUpdateTracker::IsListening());
    FontUpdateTracker::UntrackText(&none);
    EXPECT_EQ(Handlers(), 0u);
}

TEST_F(FontUpdateTrackerTest, ElementsThatUnregisterWhileToldAreStillToldOnce) {
    FakeText a(fontA.get()), b(fontA.get()), c(fontA.get());
    FontUpdateTracker::TrackText(&a);
    FontUpdateTracker::TrackText(&b);
    FontUpdateTracker::TrackText(&c);
    // Removing the current element while walking a live list would skip its neighbour: with a gone
    // from index 0, b moves there and index 1 is already c. All three counts of 1 rule that out.
    a.onChange = [&] { FontUpdateTracker::UntrackText(&a); };
    b.onChange = [&] { FontUpdateTracker::UntrackText(&b); };
    Engine::Font::textureRebuilt().Raise(fontA.get());
    EXPECT_EQ(a.changes, 1);
    EXPECT_EQ(b.changes, 1);
    EXPECT_EQ(c.changes, 1);
    EXPECT_EQ(FontUpdateTracker::TrackedCount(fontA.get()), 1u);
    FontUpdateTracker::UntrackText(&c);
    EXPECT_FALSE(FontUpdateTracker::IsListening());
}

TEST_F(FontUpdateTrackerTest, AGrowingAtlasReachesTrackedElements) {
    auto small = Engine::Font::CreateFromFile(Engine::Font::DefaultFontPath(), "small",
                                              Engine::FontOptions{16, 64, 1024});
    ASSERT_TRUE(small);
    FakeText t(small.get());
    FontUpdateTracker::TrackText(&t);
    // Far more ink than a 64 x 64 atlas holds.
    small->RequestCharactersInTexture("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", 40);
    // 62 characters at size 40 cannot share 4096 pixels, about 66 for each. The number of rebuilds
    // on the way is left open, hence at least one.
    EXPECT_GE(t.changes, 1);
    FontUpdateTracker::UntrackText(&t);
    EXPECT_FALSE(FontUpdateTracker::IsListening());
}

}  // namespace
