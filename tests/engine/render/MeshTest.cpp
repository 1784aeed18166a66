/*
 * Checks how Mesh stores vertices, attributes and sub-mesh indices: input is copied, bad input is
 * logged and refused, and edits advance version counters. Where a case sets attributes or indices,
 * the vertices go in first, because lengths and index ranges are checked against the vertex count.
 * The closing part runs SetGeometry and the equivalent chain of single setters on a pair of
 * meshes, then requires equal contents, versions and log lines.
 */
#include <gtest/gtest.h>

#include "engine/core/LogCapture.h"
#include "engine/render/Mesh.h"

using namespace Engine;

TEST(Mesh, SettersCopyTheData) {
  Mesh m;
  std::vector<Vector3> v = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
  m.SetVertices(v);
  // Each source is altered after its setter; a mesh that kept a reference would now show the new
  // value.
  v[0] = {9, 9, 9};
  EXPECT_EQ(m.vertices()[0], Vector3(0, 0, 0));
  std::vector<Color32> c = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
  m.SetColors(c);
  c[1] = {};
  EXPECT_EQ(m.colors32()[1], Color32(5, 6, 7, 8));
  std::vector<int> t = {0, 1, 2};
  m.SetTriangles(t, 0);
  t[0] = 2;
  EXPECT_EQ(m.GetTriangles(0), (std::vector<int>{0, 1, 2}));
}

TEST(Mesh, ColoursFromFloatsAreRoundedBytes) {
  Mesh m;
  const Vector3 v[] = {{0, 0, 0}, {1, 0, 0}};
  m.SetVertices(v);
  const Color c[] = {Color(1, 0.5f, 0, 0.2f), Color(2, -1, 0.8f, 1)};
  m.SetColors(c);
  // Scaling by 255 gives 127.5 for 0.5, which rounds up to 128, and 51 for 0.2.
  EXPECT_EQ(m.colors32()[0], Color32(255, 128, 0, 51));
  // Out-of-range input is clamped: 2 ends as 255 and -1 as 0, not wrapped round.
  EXPECT_EQ(m.colors32()[1], Color32(255, 0, 204, 255));
  // Colours are held as bytes, so reading them back as floats may be off by up to one step of
  // 1/255.
  EXPECT_NEAR(m.colors()[1].b, 0.8f, 1.0f / 255);
}

TEST(Mesh, UvChannelsKeepTheirDimension) {
  Mesh m;
  const Vector3 v[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
  m.SetVertices(v);
  const Vector2 uv[] = {{0, 0}, {1, 0}, {1, 1}};
  const Vector4 uv4[] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
  m.SetUVs(0, uv);
  m.SetUVs(3, uv4);
  EXPECT_EQ(m.uvDimension(0), 2);
  EXPECT_EQ(m.uvDimension(1), 0);
  EXPECT_EQ(m.uvDimension(3), 4);
  EXPECT_EQ(m.GetUVs(0)[2], Vector2(1, 1));
  EXPECT_EQ(m.GetUVs4(3)[1], Vector4(5, 6, 7, 8));
  // Raw channel data is four wide whatever was set; a two-component uv is filled up with z = 0 and
  // w = 1.
  EXPECT_EQ(m.uvData(0)[1], Vector4(1, 0, 0, 1));
  LogCapture logs;
  m.SetUVs(4, uv);
  EXPECT_TRUE(logs.Contains("channel 4", LogLevel::Error));
}

TEST(Mesh, WrongLengthsAndIndicesAreRefused) {
  Mesh m("m");
  const Vector3 v[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
  m.SetVertices(v);
  const int good[] = {0, 1, 2};
  // Valid triangles go in first, so that the later refusals can be seen to leave them in place.
  m.SetTriangles(good, 0);
  LogCapture logs;
  const Vector2 shortUv[] = {{0, 0}};
  m.SetUVs(0, shortUv);
  EXPECT_EQ(m.uvDimension(0), 0);
  const Color32 shortColors[] = {{1, 1, 1, 1}, {2, 2, 2, 2}};
  m.SetColors(shortColors);
  EXPECT_TRUE(m.colors32().empty());
  // Three vertices allow indices 0 to 2, so 3 is the first one outside.
  const int outside[] = {0, 1, 3};
  m.SetTriangles(outside, 0);
  const int notTriangles[] = {0, 1};
  m.SetTriangles(notTriangles, 0);
  const int negative[] = {0, -1, 2};
  m.SetTriangles(negative, 0);
  // Only sub-mesh 0 exists here; a higher number is refused and does not create sub-meshes.
  m.SetTriangles(good, 5);
  EXPECT_EQ(m.GetTriangles(0), (std::vector<int>{0, 1, 2}));  // unchanged
  // One error per refused call: short uvs, short colours, and four rejected SetTriangles calls.
  EXPECT_EQ(logs.Count(LogLevel::Error), 6u);
}

TEST(Mesh, SubMeshesAndConcatenatedIndices) {
  Mesh m;
  const Vector3 v[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  m.SetVertices(v);
  m.SetSubMeshCount(3);
  const int a[] = {0, 1, 2};
  const int b[] = {0, 2, 3, 3, 2, 1};
  m.SetTriangles(a, 0);
  m.SetTriangles(b, 2);
  EXPECT_EQ(m.subMeshCount(), 3);
  EXPECT_TRUE(m.GetTriangles(1).empty());
  // Sub-mesh 1 is empty and takes no room, so sub-mesh 2 starts right after the 3 indices of
  // sub-mesh 0, and the total is 3 + 6 = 9.
  EXPECT_EQ(m.subMeshIndexStart(2), 3u);
  EXPECT_EQ(m.indexCount(), 9u);
  EXPECT_EQ(m.triangles(), (std::vector<int>{0, 1, 2, 0, 2, 3, 3, 2, 1}));
  m.SetSubMeshCount(1);
  EXPECT_EQ(m.triangles(), (std::vector<int>{0, 1, 2}));
  m.SetSubMeshCount(0);
  EXPECT_EQ(m.subMeshCount(), 1);  // never below one
}

TEST(Mesh, BoundsFollowTheVertices) {
  Mesh m;
  const Vector3 v[] = {{-1, 2, 0}, {3, -2, 1}, {0, 0, -5}};
  m.SetVertices(v);
  m.RecalculateBounds();
  // Each axis is taken separately: the lowest x, y and z here come from three different vertices.
  EXPECT_EQ(m.bounds().min(), Vector3(-1, -2, -5));
  EXPECT_EQ(m.bounds().max(), Vector3(3, 2, 1));
  // SetTriangles recalculates bounds by default.
  const Vector3 w[] = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}};
  m.SetVertices(w);
  const int t[] = {0, 1, 2};
  m.SetTriangles(t, 0);
  EXPECT_EQ(m.bounds().center, Vector3(1, 1, 0));
  m.Clear();
  // Without vertices the bounds collapse to zero size.
  m.RecalculateBounds();
  EXPECT_EQ(m.bounds().size(), Vector3(0, 0, 0));
  EXPECT_EQ(m.vertexCount(), 0);
}

TEST(Mesh, RecalculateNormalsFacesTheViewerOfClockwiseTriangles) {
  Mesh m;
  // Seen from -z (the default camera side), 0 -> 1 -> 2 runs clockwise.
  const Vector3 v[] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}};
  m.SetVertices(v);
  const int t[] = {0, 1, 2, 2, 1, 3};
  m.SetTriangles(t, 0);
  m.RecalculateNormals();
  ASSERT_EQ(m.normals().size(), 4u);
  // For the first triangle, (0,1,0) x (1,0,0) gives (0,0,-1). Vertices 1 and 2 belong to both
  // triangles, and their normals must still have length one.
  for (const Vector3& n : m.normals()) EXPECT_EQ(n, Vector3(0, 0, -1));
}

TEST(Mesh, ShrinkingVerticesResizesAttributes) {
  Mesh m;
  const Vector3 v[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
  const Color32 c[] = {{1, 1, 1, 1}, {2, 2, 2, 2}, {3, 3, 3, 3}};
  const Vector2 uv[] = {{0, 0}, {1, 0}, {1, 1}};
  m.SetVertices(v);
  m.SetColors(c);
  m.SetUVs(1, uv);
  const auto before = m.vertexVersion();
  const Vector3 two[] = {{0, 0, 0}, {1, 0, 0}};
  m.SetVertices(two);
  // The remaining entries are cut to the new vertex count, so attributes never outnumber the
  // vertices.
  EXPECT_EQ(m.colors32().size(), 2u);
  EXPECT_EQ(m.GetUVs(1).size(), 2u);
  EXPECT_GT(m.vertexVersion(), before);
  m.MarkDynamic();
  EXPECT_TRUE(m.isDynamic());
}

TEST(Mesh, CopyIsIndependent) {
  Mesh a("a");
  const Vector3 v[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
  a.SetVertices(v);
  const int t[] = {0, 1, 2};
  a.SetTriangles(t, 0);
  Mesh b(a);
  EXPECT_NE(b.GetInstanceID(), a.GetInstanceID());
  EXPECT_EQ(b.name(), "a");
  const Vector3 w[] = {{5, 5, 5}, {1, 0, 0}, {1, 1, 0}};
  b.SetVertices(w);
  EXPECT_EQ(a.vertices()[0], Vector3(0, 0, 0));
  EXPECT_EQ(b.GetTriangles(0), a.GetTriangles(0));
}

TEST(Mesh, EverySubMeshKeepsItsOwnIndicesThroughCopiesAndClear) {
  Mesh a("a");
  const Vector3 v[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  a.SetVertices(v);
  a.SetSubMeshCount(3);
  const int first[] = {0, 1, 2};
  const int second[] = {0, 2, 3};
  const int third[] = {3, 2, 1, 1, 0, 3};
  a.SetTriangles(first, 0);
  a.SetTriangles(second, 1);
  a.SetTriangles(third, 2);
  Mesh copied(a);
  Mesh assigned;
  assigned = a;
  // The source is checked along with both copies, since copying must not disturb it.
  for (const Mesh* m : {&a, &copied, &assigned}) {
    ASSERT_EQ(m->subMeshCount(), 3);
    EXPECT_EQ(m->GetTriangles(0), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(m->GetTriangles(1), (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(m->GetTriangles(2), (std::vector<int>{3, 2, 1, 1, 0, 3}));
    EXPECT_EQ(m->subMeshIndexStart(1), 3u);
    // Passing the sub-mesh count itself is allowed and gives the end of the index list: 3 + 3 + 6
    // = 12.
    EXPECT_EQ(m->subMeshIndexStart(3), 12u);
    EXPECT_EQ(m->indexCount(), 12u);
  }
  // Shrinking to one keeps the first; growing again brings back empty ones.
  a.SetSubMeshCount(1);
  a.SetSubMeshCount(2);
  EXPECT_EQ(a.GetTriangles(0), (std::vector<int>{0, 1, 2}));
  EXPECT_TRUE(a.GetTriangles(1).empty());
  // Reading a sub-mesh that does not exist gives an empty list.
  EXPECT_TRUE(a.GetIndices(2).empty());
  copied.Clear();
  EXPECT_EQ(copied.subMeshCount(), 1);
  EXPECT_TRUE(copied.triangles().empty());
  // Clearing one copy leaves the other intact.
  EXPECT_EQ(assigned.triangles(), (std::vector<int>{0, 1, 2, 0, 2, 3, 3, 2, 1, 1, 0, 3}));
}

TEST(Mesh, CreatedMeshesAreDistinctAndNamed) {
  std::vector<std::shared_ptr<Mesh>> meshes;
  for (int i = 0; i < 100; ++i) meshes.push_back(Mesh::Create("m" + std::to_string(i)));
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(meshes[static_cast<std::size_t>(i)]->name(), "m" + std::to_string(i));
    EXPECT_EQ(meshes[static_cast<std::size_t>(i)]->subMeshCount(), 1);
  }
  std::weak_ptr<Mesh> gone = meshes[0];
  meshes.erase(meshes.begin());
  // The vector held the only owning pointer, so Create must not keep a reference of its own.
  EXPECT_TRUE(gone.expired());
  // A mesh made after one was freed starts out empty.
  auto again = Mesh::Create("again");
  EXPECT_EQ(again->name(), "again");
  EXPECT_EQ(again->vertexCount(), 0);
}

namespace {

// One set of SetGeometry arguments. An empty uv list means the channel is not set, and subMeshes
// holds one index list per sub-mesh.
struct GeometryCase {
  const char* what;
  std::vector<Vector3> vertices;
  std::vector<Vector2> uv0, uv1;
  std::vector<std::vector<int>> subMeshes;
};

// What the one-call SetGeometry must match: the single setters one after the other.
void SetOneByOne(Mesh& m, const GeometryCase& c, Color32 color) {
  m.SetVertices(c.vertices);
  // An empty list is skipped, so the channel keeps whatever SetVertices left in it.
  if (!c.uv0.empty()) m.SetUVs(0, c.uv0);
  if (!c.uv1.empty()) m.SetUVs(1, c.uv1);
  const std::vector<Color32> colors(c.vertices.size(), color);
  m.SetColors(colors);
  // With no index lists the mesh still gets one sub-mesh, matching the minimum that Mesh keeps.
  m.SetSubMeshCount(std::max<int>(1, static_cast<int>(c.subMeshes.size())));
  // Passing false leaves out the bounds update for each list; the single call below does it once,
  // even when a list was refused.
  for (std::size_t s = 0; s < c.subMeshes.size(); ++s) m.SetTriangles(c.subMeshes[s], static_cast<int>(s), false);
  m.RecalculateBounds();
}

// A mesh with something in every attribute and two sub-meshes, to be overwritten.
void FillEverything(Mesh& m) {
  // Five vertices lie between the four of the quad cases and the six of the largest one, so
  // overwriting both shrinks and grows the mesh.
  const Vector3 v[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 2, 2}};
  m.SetVertices(v);
  m.RecalculateNormals();
  const Color32 c[] = {{1, 1, 1, 1}, {2, 2, 2, 2}, {3, 3, 3, 3}, {4, 4, 4, 4}, {5, 5, 5, 5}};
  m.SetColors(c);
  const Vector2 uv[] = {{9, 9}, {8, 8}, {7, 7}, {6, 6}, {5, 5}};
  const Vector4 uv4[] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}, {17, 18, 19, 20}};
  m.SetUVs(0, uv);
  m.SetUVs(1, uv);
  // SetGeometry takes no data for channel 2, so this shows whether both routes treat an untouched
  // channel alike.
  m.SetUVs(2, uv4);
  m.SetSubMeshCount(2);
  const int a[] = {0, 1, 2};
  const int b[] = {2, 3, 4};
  m.SetTriangles(a, 0);
  m.SetTriangles(b, 1);
}

void ExpectSameMesh(const Mesh& a, const Mesh& b) {
  EXPECT_EQ(a.vertices(), b.vertices());
  EXPECT_EQ(a.normals(), b.normals());
  EXPECT_EQ(a.colors32(), b.colors32());
  for (int c = 0; c < Mesh::kUVChannels; ++c) {
    EXPECT_EQ(a.uvData(c), b.uvData(c)) << "channel " << c;
    EXPECT_EQ(a.uvDimension(c), b.uvDimension(c)) << "channel " << c;
  }
  // The loop below indexes both meshes by the count of the first, so a mismatch has to stop here.
  ASSERT_EQ(a.subMeshCount(), b.subMeshCount());
  for (int s = 0; s < a.subMeshCount(); ++s) EXPECT_EQ(a.GetIndices(s), b.GetIndices(s)) << "sub-mesh " << s;
  EXPECT_EQ(a.bounds().center, b.bounds().center);
  EXPECT_EQ(a.bounds().extents, b.bounds().extents);
  // Versions must match exactly, so SetGeometry has to advance the counters by as much as the
  // separate setters do.
  EXPECT_EQ(a.vertexVersion(), b.vertexVersion());
  EXPECT_EQ(a.indexVersion(), b.indexVersion());
}

}  // namespace

TEST(Mesh, SetGeometryLeavesWhatTheSingleSettersLeave) {
  const std::vector<Vector3> quad = {{-1, -2, 0}, {1, -2, 0}, {1, 2, 0}, {-1, 2, 0}};
  const std::vector<Vector2> quadUv = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  // The later entries are invalid on purpose: one uv for four vertices, four uvs for one vertex,
  // index 4 where 3 is the highest, a negative index, and four indices, which do not make whole
  // triangles.
  const GeometryCase cases[] = {
      {"quad", quad, quadUv, {}, {{0, 1, 2, 0, 2, 3}}},
      {"both channels, two sub-meshes", quad, quadUv, {{5, 5}, {6, 6}, {7, 7}, {8, 8}}, {{0, 1, 2}, {0, 2, 3}}},
      {"no index lists", quad, {}, quadUv, {}},
      {"more vertices than before", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {3, 3, 3}, {-3, 0, 1}},
       {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {2, 2}, {3, 3}}, {}, {{0, 1, 2, 3, 4, 5}}},
      {"empty", {}, {}, {}, {{}}},
      {"short uv0", quad, {{0, 0}}, {}, {{0, 1, 2}}},
      {"long uv1", {{0, 0, 0}}, {}, quadUv, {{0, 0, 0}}},
      {"index outside", quad, quadUv, {}, {{0, 1, 2}, {0, 2, 4}}},
      {"negative index", quad, quadUv, {}, {{0, -1, 2}}},
      {"not triangles", quad, quadUv, {}, {{0, 1, 2, 3}}},
  };
  const Color32 color(10, 20, 30, 40);
  for (const GeometryCase& c : cases) {
    SCOPED_TRACE(c.what);
    for (bool used : {false, true}) {
      SCOPED_TRACE(used ? "on a used mesh" : "on a new mesh");
      // Both get the same name, so a log text that contains it can still be equal.
      Mesh expected("m"), actual("m");
      if (used) {
        FillEverything(expected);
        FillEverything(actual);
      }
      std::vector<std::string> expectedLogs, actualLogs;
      {
        // Each route has a capture in its own block, which ends before the other starts, so their
        // lines cannot mix.
        LogCapture logs;
        SetOneByOne(expected, c, color);
        for (const LogLine& l : logs.lines()) expectedLogs.push_back(l.text);
      }
      {
        LogCapture logs;
        actual.SetGeometry(c.vertices, c.uv0, c.uv1, color, c.subMeshes);
        for (const LogLine& l : logs.lines()) actualLogs.push_back(l.text);
      }
      // Texts are compared in order, so refusals must be reported with the same words and in the
      // same sequence.
      EXPECT_EQ(actualLogs, expectedLogs);
      ExpectSameMesh(actual, expected);
    }
  }
}
