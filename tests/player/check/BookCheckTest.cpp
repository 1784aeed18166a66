// The book check: small books with one fault each, and the line the check gives for it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "player/actions/ActionTypes.h"
#include "player/check/BookCheck.h"
#include "player/tree/ActionFactory.h"
#include "player/tree/ComponentFactory.h"
#include "player/tree/BookData.h"
#include "tests/player/PackagedBookTest.h"

namespace {

using namespace ZozuVeradi;

// A small clean book whose parts a case can change before it is written.
struct Book {
  // These are shared handles to the very maps and lists nested in root, so a change made through
  // any of them shows in the book that gets written.
  MapPtr root, scene, node, text, timer, next;
  ListPtr files, nodes, actions;

  // Built from the inside out: a part must exist before the Value of its parent can hold it. The
  // ids 1, 2, 10 and 11 are distinct and the one relation names an existing action, so the
  // unchanged book gives no finding.
  Book() {
    text = Value::Map({"content", Value::Map({"default", "Hello"}), "font_size", 12}).AsMap();
    node = Value::Map({"id", 2, "name", "Kite", "position", Engine::Vector3(1.0f, 2.0f, 0.0f), "components",
                       Value::Map({"ui_text", Value(text)})})
               .AsMap();
    timer = Value::Map({"id", 10, "type", "Timer", "time", 0.5, "relations",
                        Value::List({Value::Map({"action", 11, "in", "Start", "out", "Complete"})})})
                .AsMap();
    next = Value::Map({"id", 11, "type", "Timer", "time", 0.25}).AsMap();
    nodes = Value::List({Value(node)}).AsList();
    actions = Value::List({Value(timer), Value(next)}).AsList();
    scene = Value::Map({"id", 1, "name", "Page 1", "type", "scene2d", "nodes", Value(nodes), "actions",
                        Value(actions)})
                .AsMap();
    // Must match the picture that Write puts in the folder, or even the clean book would have an
    // error.
    files = Value::List({"kite.png"}).AsList();
    root = Value::Map({"converter_version", 2, "uuid", "check-test", "files", Value(files), "scenes",
                       Value::List({Value(scene)})})
               .AsMap();
  }
};

// One row of the table: a fault put into a fresh Book, and what the check must answer to it.
struct Case {
  // Serves as the book's folder name and as the test's name, so it must be unique and made of
  // letters and digits.
  const char* name;
  std::function<void(Book&)> fault;
  // Compared whole and in order, so an extra finding fails the case just as a missing one does.
  std::vector<std::string> lines;
  // 1 as soon as there is an error; warnings alone leave it at 0.
  int exitCode;
};

// A local static is built on the first call, so the table does not depend on the order in which
// globals are initialised.
const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"Clean", [](Book&) {}, {}, 0},
      {"TextWhereANumberBelongs",
       [](Book& b) { b.text->Set("font_size", "12"); },
       {"error: scenes[0] \"Page 1\" / nodes[0] \"Kite\" / components.ui_text.font_size: expected a number, "
        "found text \"12\""},
       1},
      {"MapWhereAListBelongs",
       [](Book& b) { b.scene->Set("nodes", Value(std::make_shared<ValueMap>())); },
       {"error: scenes[0] \"Page 1\" / nodes: expected a list, found a map"},
       1},
      {"MisspeltKey",
       [](Book& b) { b.node->Set("visibel", false); },
       {"warning: scenes[0] \"Page 1\" / nodes[0] \"Kite\" / visibel: not read by the player (a misspelt key?)"},
       0},
      {"FileListedButNotInTheFolder",
       [](Book& b) { b.files->push_back("ghost.png"); },
       {"error: files[1]: \"ghost.png\" is not in the book folder"},
       1},
      {"PictureNotInTheFolder",
       [](Book& b) {
         // The triangle is complete, with three corners, three uv pairs and indices 0 to 2, so
         // that the material's key is the one thing wrong with the mesh.
         auto vertices = std::make_shared<std::vector<Engine::Vector3>>(
             std::vector<Engine::Vector3>{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
         auto uv = std::make_shared<std::vector<Engine::Vector2>>(std::vector<Engine::Vector2>{{0, 0}, {1, 0}, {1, 1}});
         auto triangle = std::make_shared<std::vector<int32_t>>(std::vector<int32_t>{0, 1, 2});
         b.node->Get("components").AsMap()->Set(
             "mesh", Value::Map({"materials", Value::List({Value::Map({"key", "ghost"})}), "vertices", Value(vertices),
                                 "uv0", Value(uv), "indices", Value::List({Value(triangle)})}));
       },
       {"error: scenes[0] \"Page 1\" / nodes[0] \"Kite\" / components.mesh.materials[0] / key: names \"ghost\", "
        "which is not in the book folder"},
       1},
      {"UnknownComponent",
       [](Book& b) {
         // Get returns a Value that shares the components map, so this Set changes the book
         // itself. The font_size inside the unknown component gets no line of its own.
         b.node->Get("components").AsMap()->Set("ui_txet", Value::Map({"font_size", 3}));
       },
       {"error: scenes[0] \"Page 1\" / nodes[0] \"Kite\" / components.ui_txet: unknown component \"ui_txet\""},
       1},
      {"ComponentNotBuiltYet",
       [](Book& b) {
         b.node->Get("components").AsMap()->Set("maze_component", Value::Map({"size", 3}));
       },
       // What it holds is not told key by key.
       {"warning: scenes[0] \"Page 1\" / nodes[0] \"Kite\" / components.maze_component: not built yet "
        "(MazeComponent), the player leaves it out"},
       0},
      {"ActionNotBuiltYet",
       [](Book& b) { b.actions->push_back(Value::Map({"id", 12, "type", "MazeOnSolve", "maze", 4})); },
       {"warning: scenes[0] \"Page 1\" / actions[2]: not built yet (MazeOnSolveAction), the player leaves it out"},
       0},
      {"UnknownAction",
       [](Book& b) { b.next->Set("type", "Jump"); },
       // The relation to it dangles as well: an action left out does not exist for the player.
       {"error: scenes[0] \"Page 1\" / actions[1] / type: unknown action text \"Jump\""},
       1},
      {"DanglingRelation",
       [](Book& b) {
         // The timer has a single relation. It pointed at action 11, and no action has the id 99.
         b.timer->Get("relations").AsList()->at(0).AsMap()->Set("action", 99);
       },
       {"error: scenes[0] \"Page 1\" / actions[0] / relations[0] / action: relation names action 99, which does "
        "not exist"},
       1},
      {"DuplicateId",
       [](Book& b) {
         // The first holder of an id keeps it: the finding stands at the later node and names the
         // earlier one.
         b.nodes->push_back(Value::Map({"id", 2, "name", "Kite copy"}));
       },
       {"error: scenes[0] \"Page 1\" / nodes[1] \"Kite copy\" / id: id 2 is already used by scenes[0] \"Page 1\" "
        "/ nodes[0] \"Kite\" / id"},
       1},
  };
  return cases;
}

// Every file under dir with its bytes.
std::map<std::string, std::string> Snapshot(const std::string& dir) {
  // Keyed by path, so two snapshots compare equal whatever order the directory is walked in.
  // Directories themselves are skipped; files are compared by path and content.
  std::map<std::string, std::string> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    if (!e.is_regular_file()) continue;
    // Binary mode keeps line endings from being translated, so the bytes are those on disk.
    std::ifstream in(e.path(), std::ios::binary);
    out[e.path().string()] = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return out;
}

class BookCheckTest : public booktest::PackagedBookTest {
 protected:
  void SetUp() override {
    // A fatal failure inside StartPlayer would only return from that function. The macro makes it
    // end SetUp as well, so no test runs on a half-started player.
    ASSERT_NO_FATAL_FAILURE(StartPlayer(Engine::RenderBackend::Null, 64, 48));
    // The maze's kinds stand for classes not built: without the mini-games the player's own
    // tables give them stand-ins again (the packaged book's tests register the games).
    ZozuVeradi::ComponentFactory::Unregister("maze_component");
    // The factories are reached through static calls, so a registration made by an earlier test in
    // the same process would still be in force here.
    ZozuVeradi::ActionFactory::Unregister("MazeOnSolve");
    ZozuVeradi::Actions::ActionTypes::RegisterAll();
  }

  // Writes the book with the one picture it lists and returns its folder. Call it after the fault
  // is in place, because later changes to the Book do not reach the disk.
  std::string Write(const Book& book, const std::string& name) {
    const std::string dir = WriteBook(name, Value(book.root));
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // check looks for it.
    std::ofstream(dir + "/kite.png", std::ios::binary) << "not decoded by the check";
    return dir;
  }

  static std::vector<std::string> Lines(const BookCheck::Result& r) {
    std::vector<std::string> out;
    for (const auto& f : r.findings) out.push_back(f.Line());
    return out;
  }
};

class BookCheckCaseTest : public BookCheckTest, public ::testing::WithParamInterface<Case> {};

TEST_P(BookCheckCaseTest, GivesTheFindingOfItsFault) {
  const Case& c = GetParam();
  Book book;
  c.fault(book);
  // Run gets the folder and not the Book, so each fault also goes through writing and loading
  // before it is found.
  const BookCheck::Result r = BookCheck::Run(*app_, *player_, Write(book, c.name));
  // A book with faults still counts as loaded; false is kept for one that cannot be opened.
  ASSERT_TRUE(r.loaded);
  EXPECT_EQ(Lines(r), c.lines);
  EXPECT_EQ(r.ExitCode(), c.exitCode);
  // Each finding is either an error or a warning. MisspeltKey, for example, gives 0 + 1 for its
  // one line.
  EXPECT_EQ(r.errors + r.warnings, c.lines.size());
}

// The generator puts the case's name in place of an index, so a failing test reads as
// .../MisspeltKey.
INSTANTIATE_TEST_SUITE_P(Faults, BookCheckCaseTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST_F(BookCheckTest, ChangesNothingOnDisk) {
  Book book;
  // One error and one warning, so the check has something to report of both kinds while the files
  // must stay as they are.
  book.text->Set("font_size", "12");
  book.node->Set("visibel", false);
  const std::string dir = Write(book, "untouched");
  const auto before = Snapshot(dir);
  const BookCheck::Result r = BookCheck::Run(*app_, *player_, dir);
  // Shows that the check really read the book; otherwise an unchanged folder would prove nothing.
  EXPECT_EQ(r.errors, 1u);
  EXPECT_EQ(Snapshot(dir), before);
}

TEST_F(BookCheckTest, ABookThatCannotBeOpenedIsAnError) {
  // The folder exists but holds no book, so it is the opening that fails and not the path.
  const std::string dir = root_ + "/books/empty";
  std::filesystem::create_directories(dir);
  const BookCheck::Result r = BookCheck::Run(*app_, *player_, dir);
  EXPECT_FALSE(r.loaded);
  ASSERT_EQ(r.findings.size(), 1u);
  // rfind from position 0 matches at the start only, so this is a prefix test: whatever detail
  // follows FailedToLoad is left open.
  EXPECT_EQ(r.findings[0].Line().rfind("error: (book): cannot be opened: FailedToLoad", 0), 0u) << r.Text();
  EXPECT_EQ(r.ExitCode(), 1);
}

TEST_F(BookCheckTest, SummaryCountsErrorsAndWarnings) {
  Book book;
  book.text->Set("font_size", "12");
  book.node->Set("visibel", false);
  const BookCheck::Result r = BookCheck::Run(*app_, *player_, Write(book, "summary"));
  const std::string text = r.Text();
  // The line breaks on both sides pin the whole line, and with one of each kind the words must be
  // singular.
  EXPECT_NE(text.find("\n1 error, 1 warning\n"), std::string::npos) << text;
}

TEST_F(BookCheckTest, AuditEndsWithTheCheck) {
  Book book;
  (void)BookCheck::Run(*app_, *player_, Write(book, "ends"));
  // An audit left active would go on recording reads made by the player after the check.
  EXPECT_EQ(BookData::Audit::Active(), nullptr);
  // Reads after the check are plain reads again.
  MapPtr table = Value::Map({"font_size", "12"}).AsMap();
  // The text "12" is not converted: a value of the wrong kind gives the fallback 7, with or
  // without an audit.
  EXPECT_EQ(BookData::Int(table, "font_size", 7), 7);
}

// The reads of the lenient readers, audited on a walked table of their own.
TEST(BookAuditTest, WrongKindsOfEachReaderAreToldWithTheirPath) {
  // Each key but the name holds a wrong kind, and points mixes a good entry with a bad one to show
  // that a list is judged entry by entry.
  MapPtr node = Value::Map({"name", "Kite", "visible", 1, "position", "here", "opacity", Value::List({}),
                            "points", Value::List({Engine::Vector3(0, 0, 0), 5})})
                    .AsMap();
  MapPtr root = Value::Map({"nodes", Value::List({Value(node)})}).AsMap();
  BookData::Audit audit;
  // Walk comes before the reads: it gives each map of the table its path, which a reader handed
  // just the node could not know.
  audit.Walk(root);
  ASSERT_TRUE(BookData::List(root, "nodes"));
  EXPECT_TRUE(BookData::Bool(node, "visible", true));
  EXPECT_EQ(BookData::Vector3(node, "position", Engine::Vector3::one), Engine::Vector3::one);
  EXPECT_EQ(BookData::Float(node, "opacity", 0.5f), 0.5f);
  // The number 5 is dropped and the vector before it kept, so one bad entry does not cost the
  // whole list.
  EXPECT_EQ(BookData::Vector3s(node, "points").size(), 1u);
  EXPECT_EQ(BookData::String(node, "name"), "Kite");
  std::vector<std::string> lines;
  for (const auto& f : audit.Findings()) lines.push_back(f.Line());
  const std::vector<std::string> expected = {
      "error: nodes[0] \"Kite\" / visible: expected true or false, found a number (1)",
      "error: nodes[0] \"Kite\" / position: expected a vector of three numbers, found text \"here\"",
      "error: nodes[0] \"Kite\" / opacity: expected a number, found a list",
      "error: nodes[0] \"Kite\" / points[1]: expected a vector, found a number (5) (left out)",
  };
  EXPECT_EQ(lines, expected);
  // Adds a warning for keys that no reader asked for. The reads above touched nodes and the node's
  // five keys, so the four errors stay the only findings.
  audit.CollectUnread();
  EXPECT_EQ(audit.Errors(), 4u);
  EXPECT_EQ(audit.Findings().size(), 4u) << "every key was read";
}

TEST(BookAuditTest, AMapOfWhichNothingWasReadIsOneFinding) {
  // Only the top level is counted in the message: a and b make 2 keys, and the c inside b is not
  // added.
  MapPtr extra = Value::Map({"a", 1, "b", Value::Map({"c", 2})}).AsMap();
  MapPtr root = Value::Map({"name", "x", "extra", Value(extra)}).AsMap();
  BookData::Audit audit;
  audit.Walk(root);
  (void)BookData::String(root, "name");
  (void)BookData::Map(root, "extra");
  // The key extra itself was read, but nothing inside it was, so its keys are folded into one line
  // instead of one warning each.
  audit.CollectUnread();
  std::vector<std::string> lines;
  for (const auto& f : audit.Findings()) lines.push_back(f.Line());
  EXPECT_EQ(lines, std::vector<std::string>{"warning: extra: not read by the player (2 keys)"});
}

TEST(BookAuditTest, MapsOutsideTheBookAreNotAudited) {
  MapPtr book = Value::Map({"n", 1}).AsMap();
  // Holds text where a number is asked for, which would be an error if this map had been walked
  // too.
  MapPtr other = Value::Map({"n", "one"}).AsMap();
  BookData::Audit audit;
  audit.Walk(book);
  (void)BookData::Int(other, "n", 0);
  (void)BookData::Int(book, "n", 0);
  audit.CollectUnread();
  EXPECT_TRUE(audit.Findings().empty());
}

TEST(BookAuditTest, ReadsOnOtherThreadsAreNotBookReads) {
  MapPtr book = Value::Map({"n", "one"}).AsMap();
  BookData::Audit audit;
  audit.Walk(book);
  // Joined at once, so the read has surely happened before the findings are looked at, and the two
  // threads never touch the audit together.
  std::thread([&] { (void)BookData::Int(book, "n", 0); }).join();
  EXPECT_TRUE(audit.Findings().empty());
  (void)BookData::Int(book, "n", 0);
  // The same read on the audit's own thread does give a finding, so the silence before came from
  // the thread and not from the value.
  ASSERT_EQ(audit.Findings().size(), 1u);
  EXPECT_EQ(audit.Findings()[0].Line(), "error: n: expected a number, found text \"one\"");
}

}  // namespace
