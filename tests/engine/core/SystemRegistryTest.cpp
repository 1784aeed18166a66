/*
 * Checks how an App makes, finds and ends its per-type systems, and how an AppLocal value stays
 * with one App. The probes write a line to a shared journal as they are destroyed, so the order of
 * teardown can be compared as text once the App has left its scope. The journal outlives the Apps,
 * so it has to be cleared before the block whose teardown is measured. Nested and successive Apps
 * show that state neither leaks between them nor survives them.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/core/App.h"
#include "engine/core/AppLocal.h"
#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/World.h"

using namespace Engine;

namespace {

std::vector<std::string> g_journal;

// Records its end, with what the App still held then.
template <int N>
struct Probe {
    explicit Probe(App& app) : app(app) {}
    ~Probe() {
        // Find does not create a missing system, so this query cannot bring one back during
        // teardown. The N > 1 test keeps Probe<1> from looking for itself while it is being
        // destroyed.
        g_journal.push_back("end " + std::to_string(N) + " objects " + std::to_string(app.world().objectCount()) +
                            (N > 1 && app.Find<Probe<1>>() ? " sees 1" : ""));
    }
    App& app;
    int value = 0;
};

// Asks for another system while it is made, so that one is made first.
struct NeedsProbe2 {
    explicit NeedsProbe2(App& app) { app.Get<Probe<2>>().value = 7; }
    ~NeedsProbe2() { g_journal.push_back("end needs 2"); }
};

struct Ender : Behaviour {
    void OnDestroy() override { g_journal.push_back("object destroyed"); }
};

TEST(SystemRegistry, OneOfEachTypePerAppMadeOnFirstUse) {
    App app;
    EXPECT_EQ(app.Find<Probe<1>>(), nullptr);
    Probe<1>& p = app.Get<Probe<1>>();
    EXPECT_EQ(&app.Get<Probe<1>>(), &p);
    EXPECT_EQ(app.Find<Probe<1>>(), &p);
    EXPECT_EQ(App::CurrentSystem<Probe<1>>(), &p);
    p.value = 3;
    g_journal.clear();
    {
        App inner;
        EXPECT_EQ(inner.Get<Probe<1>>().value, 0);
    }
    // Ending the inner App makes the outer one current again, and its probe still holds 3.
    EXPECT_EQ(App::Current(), &app);
    EXPECT_EQ(app.Get<Probe<1>>().value, 3);
}

TEST(SystemRegistry, SystemsEndNewestFirstAfterTheWorldIsCleared) {
    g_journal.clear();
    {
        App app;
        GameObject::Create("holder")->AddComponent<Ender>();
        app.Get<Probe<1>>();
        app.Get<NeedsProbe2>();  // makes Probe<2> before itself
        app.Get<Probe<3>>();
        EXPECT_EQ(app.Get<Probe<2>>().value, 7);
    }
    // Creation order was 1, 2, NeedsProbe2, 3, so the ends run 3, NeedsProbe2, 2, 1. A system can
    // therefore still use the ones it asked for in its constructor. The object goes before them,
    // which is why the probes count 0 objects.
    EXPECT_EQ(g_journal, (std::vector<std::string>{
                             "object destroyed",
                             "end 3 objects 0 sees 1",
                             "end needs 2",
                             "end 2 objects 0 sees 1",
                             "end 1 objects 0",
                         }));
    EXPECT_EQ(App::CurrentSystem<Probe<1>>(), nullptr);
}

struct Marker : Behaviour {};
struct LocalHolder {
    static inline AppLocal<Ref<Marker>, LocalHolder> marker;
    static inline AppLocal<std::optional<std::string>, LocalHolder> text;
};

TEST(AppLocal, EachAppHasItsOwnValue) {
    // Without an App: the default, and writes are ignored.
    LocalHolder::text = std::string("lost");
    EXPECT_FALSE(LocalHolder::text);
    {
        App first;
        Marker* m = GameObject::Create("m")->AddComponent<Marker>();
        LocalHolder::marker = m;
        LocalHolder::text = std::string("fr");
        EXPECT_EQ(LocalHolder::marker.Get(), m);
        ASSERT_TRUE(LocalHolder::text);
        EXPECT_EQ(*LocalHolder::text, "fr");
        LocalHolder::text.reset();
        EXPECT_FALSE(LocalHolder::text);
        LocalHolder::text = std::string("de");
    }
    App second;
    EXPECT_FALSE(LocalHolder::marker);
    EXPECT_FALSE(LocalHolder::text);
}

}  // namespace
