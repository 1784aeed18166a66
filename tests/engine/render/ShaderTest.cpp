/*
 * Checks that shader text is parsed into a name, render state, keywords, defaults and uniforms,
 * and that the parsed source builds per-stage text for a keyword mask. The remaining tests work on
 * the registry, where shaders are looked up by name, registered from a string or loaded from a
 * directory. The registry outlives a single test, so the tests register under names of their own
 * beginning with Test/. Log captures tell lookups that report a failure from those that stay
 * quiet.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdlib.h>

#include "engine/core/LogCapture.h"
#include "engine/render/Shader.h"
#include "engine/render/ShaderSource.h"

using namespace Engine;

namespace {

const char* kFull = R"(// A comment line before the header.
@shader Test/Full Name
@blend additive
@zwrite on
@ztest greater
@cull back
@keywords A B
@default _Color 0.5 0.25 1 1
@default _MainTex black

@vertex
uniform highp mat4 _Extra, _Other;
uniform vec4 _Arr[3];
out vec2 v_uv;
void main() { gl_Position = _MVP * vec4(a_Position, 1.0); v_uv = a_TexCoord0.xy; }
@fragment
#ifdef A
uniform sampler2D _MainTex;
#endif
uniform vec4 _Color;
uniform vec4 _MainTex_ST;
/* uniform float _Hidden; */
in vec2 v_uv;
void main() { fragColor = _Color; }
)";

}  // namespace

TEST(ShaderSource, ParsesTheHeaderBlock) {
  std::string error;
  auto s = ShaderSource::Parse(kFull, &error);
  ASSERT_TRUE(s) << error;
  EXPECT_EQ(s->name, "Test/Full Name");
  EXPECT_EQ(s->state.blend, BlendMode::Additive);
  EXPECT_TRUE(s->state.zWrite);
  EXPECT_EQ(s->state.zTest, CompareFunction::Greater);
  EXPECT_EQ(s->state.cull, CullMode::Back);
  // There is no queue directive in the text, so 3000 comes from the additive blend, even though
  // depth writes are on.
  EXPECT_EQ(s->state.queue, 3000);
  EXPECT_EQ(s->keywords, (std::vector<std::string>{"A", "B"}));
  ASSERT_EQ(s->defaults.size(), 2u);
  // 0.25 has an exact binary form, so comparing with plain equality is sound here.
  EXPECT_EQ(s->defaults[0].value[1], 0.25f);
  EXPECT_EQ(s->defaults[1].texture, "black");
  std::vector<std::string> names;
  for (const auto& u : s->uniforms) names.push_back(u.name);
  // Vertex uniforms come first, then fragment ones, in source order. One declaration can yield two
  // names, _MainTex is listed although it sits inside #ifdef A, and both _MainTex_ST and the
  // commented-out _Hidden are left out.
  EXPECT_EQ(names, (std::vector<std::string>{"_Extra", "_Other", "_Arr", "_MainTex", "_Color"}));
  EXPECT_EQ(s->uniforms[3].type, ShaderPropertyType::Texture);
  EXPECT_EQ(s->uniforms[0].type, ShaderPropertyType::Matrix);
}

TEST(ShaderSource, QueueDefaultsByBlend) {
  auto opaque = ShaderSource::Parse("@shader a\n@blend off\n@vertex\nvoid main(){}\n@fragment\nvoid main(){}\n");
  // Leaving out @blend gives alpha blending, which in turn selects queue 3000 and turns depth
  // writes off.
  auto blended = ShaderSource::Parse("@shader b\n@vertex\nvoid main(){}\n@fragment\nvoid main(){}\n");
  ASSERT_TRUE(opaque && blended);
  EXPECT_EQ(opaque->state.queue, 2000);
  EXPECT_EQ(blended->state.queue, 3000);
  EXPECT_EQ(blended->state.blend, BlendMode::Alpha);
  EXPECT_FALSE(blended->state.zWrite);
}

TEST(ShaderSource, BuildsVariantsWithDefinesAndLineNumbers) {
  auto s = ShaderSource::Parse(kFull);
  ASSERT_TRUE(s);
  const std::string none = s->Build(ShaderStage::Fragment, 0);
  // The second argument is a bit mask over the keywords in declared order: bit 0 is A and bit 1 is
  // B. So 2 defines only B, and 3 defines both.
  const std::string b = s->Build(ShaderStage::Fragment, 2);
  // Searching backwards from position 0 can match only at the start. GLSL ES needs the version
  // line before anything else.
  EXPECT_EQ(none.rfind("#version 300 es\n", 0), 0u);
  EXPECT_EQ(none.find("#define"), std::string::npos);
  EXPECT_NE(b.find("#define B 1\n"), std::string::npos);
  EXPECT_EQ(b.find("#define A 1"), std::string::npos);
  EXPECT_NE(b.find("#line 17\n"), std::string::npos);  // the line after @fragment
  const std::string vs = s->Build(ShaderStage::Vertex, 3);
  EXPECT_NE(vs.find("in vec3 a_Position"), std::string::npos);
  EXPECT_NE(vs.find("#define A 1\n#define B 1\n"), std::string::npos);
}

TEST(ShaderSource, ErrorsNameTheLine) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"@vertex\nvoid main(){}\n@fragment\nvoid main(){}\n", "missing @shader"},
      {"@shader x\n@blend sideways\n@vertex\nx\n@fragment\ny\n", "line 2: unknown blend mode"},
      {"@shader x\n@vertex\nvoid main(){}\n", "missing @fragment"},
      {"@shader x\nvoid main(){}\n", "line 2: code before @vertex"},
      {"@shader x\n@vertex\na\n@zwrite on\n@fragment\nb\n", "line 4: directive @zwrite after"},
      {"@shader x\n@frobnicate\n@vertex\na\n@fragment\nb\n", "unknown directive @frobnicate"},
      {"@shader x\n@default _C 1 2 3 4 5\n@vertex\na\n@fragment\nb\n", "at most four"},
      {"@shader x\n@vertex\na\n@vertex\nb\n@fragment\nc\n", "given twice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    EXPECT_FALSE(ShaderSource::Parse(c.text, &error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

TEST(Shader, FindUnknownIsNullAndLogged) {
  // The capture has to exist before the lookups, since its log checks are about messages those
  // calls produce. Find reports a miss as an error, while TryFind returns null silently.
  LogCapture logs;
  EXPECT_EQ(Shader::Find("ZozuVeradi/NoSuchShader"), nullptr);
  EXPECT_TRUE(logs.Contains("ZozuVeradi/NoSuchShader", LogLevel::Error));
  EXPECT_EQ(Shader::TryFind("Also/Missing"), nullptr);
  EXPECT_FALSE(logs.Contains("Also/Missing"));
}

TEST(Shader, EngineShadersAreFoundFromTheResources) {
  for (const char* name : {"Engine/Unlit", "Engine/UnlitOpaque", "Engine/VertexColor", "Engine/Additive",
                           "Engine/Premultiplied", "Engine/Text", "Engine/UI"}) {
    SCOPED_TRACE(name);
    Shader* s = Shader::Find(name);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->name(), name);
  }
  EXPECT_EQ(Shader::Find("Engine/Additive")->state().blend, BlendMode::Additive);
  EXPECT_EQ(Shader::Find("Engine/Premultiplied")->state().blend, BlendMode::Premultiplied);
  EXPECT_TRUE(Shader::Find("Engine/UnlitOpaque")->state().zWrite);
  EXPECT_EQ(Shader::Find("Engine/UnlitOpaque")->renderQueue(), 2000);
  EXPECT_TRUE(Shader::Find("Engine/Unlit")->HasProperty("_MainTex"));
  EXPECT_NE(Shader::Find("Engine/Unlit")->GetInstanceID(), Shader::Find("Engine/Text")->GetInstanceID());
}

TEST(Shader, RegisteringANameAgainKeepsTheShaderObject) {
  Shader* a = Shader::Register("@shader Test/Again\n@vertex\nvoid main(){}\n@fragment\nuniform float _One;\nvoid main(){}\n");
  ASSERT_TRUE(a);
  // The version is copied now because the second registration updates this same object; reading it
  // later through a would show the new value.
  const auto v = a->version();
  const int id = a->GetInstanceID();
  Shader* b = Shader::Register("@shader Test/Again\n@blend off\n@vertex\nvoid main(){}\n@fragment\nuniform float _Two;\nvoid main(){}\n");
  EXPECT_EQ(a, b);
  EXPECT_EQ(b->GetInstanceID(), id);
  EXPECT_GT(b->version(), v);
  EXPECT_TRUE(b->HasProperty("_Two"));
  EXPECT_FALSE(b->HasProperty("_One"));
  // Without a @blend line the first registration had alpha blending, so Off proves that the state
  // was replaced along with the uniforms.
  EXPECT_EQ(b->state().blend, BlendMode::Off);
}

TEST(Shader, LoadDirectoryRegistersFilesAndLogsBadOnes) {
  // mkdtemp overwrites the six X characters in place, so the template must be a writable array and
  // not a pointer to a literal.
  char tmpl[] = "/tmp/pb-shaders-XXXXXX";
  const std::filesystem::path dir = mkdtemp(tmpl);
  std::filesystem::create_directories(dir / "sub");
  // The stream is a temporary that closes at the end of the statement, so the file is fully
  // written before LoadDirectory reads it.
  std::ofstream(dir / "sub" / "good.shader") << "@shader Test/FromFile\n@vertex\nvoid main(){}\n@fragment\nvoid main(){}\n";
  std::ofstream(dir / "bad.shader") << "@shader Test/Bad\n@blend nope\n@vertex\nx\n@fragment\ny\n";
  std::ofstream(dir / "ignored.txt") << "not a shader";
  LogCapture logs;
  // Only good.shader counts, which also shows that subdirectories are searched. The bad file is
  // logged by name and does not stop the load.
  EXPECT_EQ(Shader::LoadDirectory(dir.string()), 1);
  EXPECT_TRUE(logs.Contains("bad.shader", LogLevel::Error));
  EXPECT_TRUE(Shader::TryFind("Test/FromFile"));
  EXPECT_FALSE(Shader::TryFind("Test/Bad"));
  std::filesystem::remove_all(dir);
}

TEST(Shader, PropertyIdsAreStable) {
  const int a = Shader::PropertyToID("_SomeProperty");
  EXPECT_EQ(Shader::PropertyToID("_SomeProperty"), a);
  EXPECT_NE(Shader::PropertyToID("_OtherProperty"), a);
  EXPECT_EQ(Shader::PropertyName(a), "_SomeProperty");
}
