/*
 * Looks up, registers and creates the actions a book can name, using a fixed table that ties each
 * type name to a class name. The table and the makers are separate: a listed name can lack a
 * maker, and creating it then logs an error and yields null, while a name outside the table cannot
 * be registered at all. Makers are shared by the whole process, so tests that need the full set
 * call RegisterAll first, and names whose maker is removed are put in probedActions for TearDown
 * to restore.
 */
#include <gtest/gtest.h>

#include <set>
#include <typeinfo>
#include <string>

#include "player/actions/ActionTypes.h"
#include "player/actions/PlaceholderAction.h"
#include "tests/player/BookTreeFixture.h"

using namespace booktree;
using ZozuVeradi::ActionFactory;

namespace {
class ActionFactoryTest : public TreeTest {};
}  // namespace

TEST_F(ActionFactoryTest, TableHoldsTheFiftyEightTypeNames) {
    // Sets drop duplicates, so a name or class entered twice in place of another would bring its
    // count below 58.
    std::set<std::string> names, classes;
    for (const auto& t : ActionFactory::Types()) {
        names.insert(std::string(t.typeName));
        classes.insert(t.className);
    }
    EXPECT_EQ(names.size(), 58u);
    EXPECT_EQ(classes.size(), 58u);
    struct Case {
        const char* typeName;
        const char* className;
    };
    // Many of these pairs do not follow from adding "Action" to the type name: Move leads to
    // MoveByPathAction and Url to OpenURL. The lookup therefore has to go through the table.
    for (Case c : {Case{"Animate", "ZozuVeradi.Actions.AnimateAction"},
                   Case{"UITextState", "ZozuVeradi.Actions.UITextStateAction"},
                   Case{"ChangeLanguage", "ZozuVeradi.Actions.ChangeLocaleAction"},
                   Case{"Move", "ZozuVeradi.Actions.MoveByPathAction"},
                   Case{"Particle", "ZozuVeradi.Actions.ParticlesAction"},
                   Case{"ReceiverMessage", "ZozuVeradi.Actions.MessageReceiverAction"},
                   Case{"SceneAction", "ZozuVeradi.Actions.SceneAction"},
                   Case{"TakeScreenShot", "ZozuVeradi.Actions.ScreenshotAction"},
                   Case{"TapTween", "ZozuVeradi.Actions.TapAction"},
                   Case{"TimeLine", "ZozuVeradi.Actions.TimelineAction"},
                   Case{"TimeLinePlayer", "ZozuVeradi.Actions.TimelineControlsAction"},
                   Case{"ToolTip", "ZozuVeradi.Actions.HintAction"},
                   Case{"Url", "ZozuVeradi.Actions.OpenURL"}}) {
        const auto* info = ActionFactory::Find(c.typeName);
        ASSERT_NE(info, nullptr) << c.typeName;
        EXPECT_STREQ(info->className, c.className);
    }
    // The match is exact and respects case: "taptween" is not TapTween, "Scene" is only the start
    // of SceneAction, and a class's short name such as "AnimateAction" is no type name.
    for (const char* other : {"Tap", "taptween", "AnimateAction", "Scene", ""})
        EXPECT_EQ(ActionFactory::Find(other), nullptr) << other;
}

TEST_F(ActionFactoryTest, EveryListedTypeIsMadeAfterRegisterAll) {
    // Types whose class is built make that class; every other type makes a stand-in that
    // knows the class it stands for. The maze's kinds stand in for an unbuilt class here (the
    // mini-games, which build them, may have registered earlier in this process).
    ActionFactory::Unregister("MazeOnSolve");
    // This has to follow the removal above; the other way round MazeOnSolve would be left without
    // a maker, and the loop would get null for it.
    ZozuVeradi::Actions::ActionTypes::RegisterAll();
    int standIns = 0;
    for (const auto& t : ActionFactory::Types()) {
        auto a = ActionFactory::Create(t.typeName);
        ASSERT_NE(a, nullptr) << t.typeName;
        if (auto* standIn = dynamic_cast<ZozuVeradi::Actions::PlaceholderAction*>(a.get())) {
            EXPECT_EQ(standIn->className(), t.className);
            ++standIns;
        }
    }
    EXPECT_GT(standIns, 0);
    // Making one logs nothing; the stand-in logs when it is made from data.
    EXPECT_EQ(log.Count(Engine::LogLevel::Error), 0u);
}

TEST_F(ActionFactoryTest, RegisterRefusesNamesOutsideTheTableAndMissingMakersLog) {
    // Registration reports the refusal through its result, and the name remains unknown to Create
    // afterwards.
    EXPECT_FALSE(ActionFactory::RegisterClass<ProbeAction>("Teleport"));
    EXPECT_EQ(ActionFactory::Create("Teleport"), nullptr);
    ActionFactory::Unregister("MazeOnSolve");
    probedActions.push_back("MazeOnSolve");  // restored by TearDown
    EXPECT_EQ(ActionFactory::Create("MazeOnSolve"), nullptr);
    // The message gives the class name from the table, although the caller passed only the type
    // name.
    EXPECT_TRUE(log.Contains("Not Implemented: ZozuVeradi.Actions.MazeOnSolveAction", Engine::LogLevel::Error));
}

TEST_F(ActionFactoryTest, AnEntryMakesTheClassItsNameMakes) {
    ZozuVeradi::Actions::ActionTypes::RegisterAll();
    for (const auto& t : ActionFactory::Types()) {
        auto byName = ActionFactory::Create(t.typeName);
        auto byEntry = ActionFactory::Create(t);
        ASSERT_NE(byEntry, nullptr) << t.typeName;
        ASSERT_NE(byName, nullptr) << t.typeName;
        // Applied to the dereferenced pointers, typeid gives the class of the actual object rather
        // than the common base.
        EXPECT_EQ(typeid(*byEntry), typeid(*byName)) << t.typeName;
        EXPECT_NE(byEntry, byName);
    }
    // An entry held elsewhere goes by its name.
    const ActionFactory::TypeInfo copy{"Timer", "elsewhere"};
    // The copy has its own address and a class name that is not in the table, so only "Timer" can
    // lead to the right maker.
    auto timer = ActionFactory::Create(copy);
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(typeid(*timer), typeid(*ActionFactory::Create("Timer")));
    // The name is looked up here too, so an entry built by hand cannot bring in a type the table
    // lacks.
    EXPECT_EQ(ActionFactory::Create(ActionFactory::TypeInfo{"Teleport", "nowhere"}), nullptr);
    // A listed entry without a maker logs like its name does.
    ActionFactory::Unregister("MazeOnSolve");
    probedActions.push_back("MazeOnSolve");  // restored by TearDown
    // Find still returns the entry after Unregister, because only the maker was removed; that
    // makes the dereference valid.
    EXPECT_EQ(ActionFactory::Create(*ActionFactory::Find("MazeOnSolve")), nullptr);
    EXPECT_TRUE(log.Contains("Not Implemented: ZozuVeradi.Actions.MazeOnSolveAction", Engine::LogLevel::Error));
}
