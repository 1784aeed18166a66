/*
 * Checks how Material stores values by name and how Shader holds global ones, going through their
 * public calls. The cases share one shader, registered by TestShader, whose text supplies the
 * keywords, queue and defaults behind the expected numbers. Each case builds its own Material on
 * the stack, so its edits stay local, whereas the globals case changes state held by Shader itself
 * and clears it before it ends.
 */
#include <gtest/gtest.h>

#include "engine/core/LogCapture.h"
#include "engine/render/Material.h"
#include "engine/render/Texture2D.h"

using namespace Engine;

namespace {

// The function-local static runs the registration on the first call and hands the same pointer to
// later ones. If registration fails, the error is reported in whichever test called first, and
// later callers get the same null pointer.
Shader* TestShader() {
  static Shader* s = [] {
    std::string error;
    // Keyword order decides the variant bits: MASK is bit 0 and GLOW is bit 1. The commented-out
    // uniform is there for HasProperty to ignore.
    Shader* sh = Shader::Register(R"(@shader Test/MaterialProps
@keywords MASK GLOW
@queue 2500
@default _Color 1 0.5 0.25 1
@default _Size 3
@vertex
void main() { gl_Position = _MVP * vec4(a_Position, 1.0); }
@fragment
uniform sampler2D _MainTex;
uniform sampler2D _SecondTex;
uniform vec4 _Color;
uniform vec4 _MaskRect;
uniform float _Size;
// uniform float _Commented;
void main() { fragColor = _Color; }
)", &error);
    EXPECT_TRUE(sh) << error;
    return sh;
  }();
  return s;
}

}  // namespace

TEST(Material, PropertiesByNameAndDefaults) {
  Material m(TestShader());
  EXPECT_EQ(m.name(), "Test/MaterialProps");
  EXPECT_EQ(m.GetColor("_Color"), Color(1, 0.5f, 0.25f, 1));  // shader default
  EXPECT_FLOAT_EQ(m.GetFloat("_Size"), 3.0f);
  // A name that is neither set nor declared reads as zero.
  EXPECT_FLOAT_EQ(m.GetFloat("_Unknown"), 0.0f);
  m.SetFloat("_Size", 7.5f);
  // The shader declares no _Index, yet the value is stored and reads back.
  m.SetInt("_Index", 4);
  m.SetVector("_MaskRect", Vector4(-1, -2, 3, 4));
  m.SetColor(Color(0, 1, 0, 0.5f));
  EXPECT_FLOAT_EQ(m.GetFloat("_Size"), 7.5f);
  EXPECT_EQ(m.GetInt("_Index"), 4);
  EXPECT_EQ(m.GetVector("_MaskRect"), Vector4(-1, -2, 3, 4));
  EXPECT_EQ(m.color(), Color(0, 1, 0, 0.5f));
  auto tex = Texture2D::Create(2, 2);
  m.SetMainTexture(tex);
  EXPECT_EQ(m.mainTexture(), tex);
  EXPECT_EQ(m.GetTexture("_SecondTex"), nullptr);
  m.SetTexture("_SecondTex", tex);
  EXPECT_EQ(m.GetTexture("_SecondTex"), tex);
  m.SetTexture("_SecondTex", nullptr);
  EXPECT_EQ(m.GetTexture("_SecondTex"), nullptr);
}

TEST(Material, TextureScaleAndOffset) {
  Material m(TestShader());
  EXPECT_EQ(m.mainTextureScale(), Vector2(1, 1));
  EXPECT_EQ(m.mainTextureOffset(), Vector2(0, 0));
  // Short and named calls are crossed on purpose: scale is written short and read by name, offset
  // the other way round, so both must reach _MainTex.
  m.SetMainTextureScale({2, 3});
  m.SetTextureOffset("_MainTex", {0.5f, 0.25f});
  EXPECT_EQ(m.GetTextureScale("_MainTex"), Vector2(2, 3));
  EXPECT_EQ(m.mainTextureOffset(), Vector2(0.5f, 0.25f));
  // Setting the texture keeps its scale and offset.
  m.SetMainTexture(Texture2D::Create(1, 1));
  EXPECT_EQ(m.mainTextureScale(), Vector2(2, 3));
}

TEST(Material, HasPropertyAsksTheShader) {
  Material m(TestShader());
  EXPECT_TRUE(m.HasProperty("_SecondTex"));
  EXPECT_TRUE(m.HasProperty("_MaskRect"));
  EXPECT_FALSE(m.HasProperty("_Commented"));
  EXPECT_FALSE(m.HasProperty("_MVP"));            // engine uniform
  EXPECT_FALSE(m.HasProperty("_MainTex_ST"));     // scale/offset of a texture
  // Storing a value does not turn its name into a property; the declaration in the shader decides.
  m.SetFloat("_NotInShader", 1);
  EXPECT_FALSE(m.HasProperty("_NotInShader"));
  // A material may have no shader, and then it reports no properties.
  Material none(nullptr);
  EXPECT_FALSE(none.HasProperty("_MainTex"));
}

TEST(Material, KeywordsSelectVariants) {
  Material m(TestShader());
  EXPECT_EQ(m.variantMask(), 0u);
  m.EnableKeyword("GLOW");
  // Enabling twice must not store a duplicate, so the list below holds GLOW once.
  m.EnableKeyword("GLOW");
  m.EnableKeyword("OTHER");
  EXPECT_TRUE(m.IsKeywordEnabled("GLOW"));
  EXPECT_EQ(m.shaderKeywords(), (std::vector<std::string>{"GLOW", "OTHER"}));
  EXPECT_EQ(m.variantMask(), 2u);  // GLOW is the shader's second keyword; OTHER is not its own
  m.EnableKeyword("MASK");
  // MASK adds 1 to GLOW's 2, giving 3; dropping GLOW then leaves 1.
  EXPECT_EQ(m.variantMask(), 3u);
  m.DisableKeyword("GLOW");
  m.DisableKeyword("NEVER_SET");
  EXPECT_FALSE(m.IsKeywordEnabled("GLOW"));
  EXPECT_EQ(m.variantMask(), 1u);
}

TEST(Material, CopiesAreIndependent) {
  Material a(TestShader());
  a.SetFloat("_Size", 2);
  a.EnableKeyword("MASK");
  a.SetRenderQueue(3100);
  auto tex = Texture2D::Create(1, 1);
  a.SetMainTexture(tex);
  Material b(a);
  EXPECT_NE(a.GetInstanceID(), b.GetInstanceID());
  EXPECT_EQ(b.shader(), a.shader());
  EXPECT_FLOAT_EQ(b.GetFloat("_Size"), 2);
  EXPECT_TRUE(b.IsKeywordEnabled("MASK"));
  EXPECT_EQ(b.renderQueue(), 3100);
  EXPECT_EQ(b.mainTexture(), tex);  // textures are shared, not copied
  b.SetFloat("_Size", 9);
  b.DisableKeyword("MASK");
  EXPECT_FLOAT_EQ(a.GetFloat("_Size"), 2);
  EXPECT_TRUE(a.IsKeywordEnabled("MASK"));
}

TEST(Material, CopyPropertiesFromMaterialKeepsTheShader) {
  Shader* other = Shader::Register("@shader Test/Other\n@vertex\nvoid main() { gl_Position = vec4(0.0); }\n@fragment\nvoid main() { fragColor = vec4(1.0); }\n");
  ASSERT_TRUE(other);
  Material src(TestShader());
  src.SetVector("_MaskRect", Vector4(1, 2, 3, 4));
  src.EnableKeyword("MASK");
  Material dst(other);
  // Set only on the destination, so reading 0 afterwards shows that the copy replaces the old
  // values instead of merging with them.
  dst.SetFloat("_Gone", 5);
  dst.CopyPropertiesFromMaterial(src);
  EXPECT_EQ(dst.shader(), other);
  // Test/Other declares no _MaskRect, so copied values are kept even when the destination's shader
  // lacks the uniform.
  EXPECT_EQ(dst.GetVector("_MaskRect"), Vector4(1, 2, 3, 4));
  EXPECT_TRUE(dst.IsKeywordEnabled("MASK"));
  EXPECT_FLOAT_EQ(dst.GetFloat("_Gone"), 0);
}

TEST(Material, RenderQueueFollowsTheShaderUnlessSet) {
  Material m(TestShader());
  EXPECT_EQ(m.renderQueue(), 2500);
  m.SetRenderQueue(2800);
  EXPECT_EQ(m.renderQueue(), 2800);
  // A value of -1 removes the override, and the shader's 2500 shows through again.
  m.SetRenderQueue(-1);
  EXPECT_EQ(m.renderQueue(), 2500);
}

TEST(Material, VersionChangesOnEveryEdit) {
  Material m(TestShader());
  auto v = m.version();
  m.SetFloat("_Size", 1);
  EXPECT_GT(m.version(), v);
  v = m.version();
  m.EnableKeyword("MASK");
  EXPECT_GT(m.version(), v);
  v = m.version();
  m.EnableKeyword("MASK");  // no change
  EXPECT_EQ(m.version(), v);
}

TEST(GlobalShaderProperties, SetAndGet) {
  Shader::SetGlobalVector("_PopupClipRect", Vector4(-0.62f, -0.83f, 0.62f, 0.83f));
  Shader::SetGlobalFloat("_GlobalFade", 0.25f);
  Shader::SetGlobalColor("_GlobalTint", Color(1, 0, 0, 1));
  EXPECT_EQ(Shader::GetGlobalVector("_PopupClipRect"), Vector4(-0.62f, -0.83f, 0.62f, 0.83f));
  EXPECT_FLOAT_EQ(Shader::GetGlobalFloat("_GlobalFade"), 0.25f);
  EXPECT_EQ(Shader::GetGlobalColor("_GlobalTint"), Color(1, 0, 0, 1));
  const auto v = Shader::globalsVersion();
  Shader::SetGlobalInt("_GlobalCount", 3);
  EXPECT_GT(Shader::globalsVersion(), v);
  EXPECT_EQ(Shader::GetGlobalInt("_GlobalCount"), 3);
  // A material does not report globals as its own values.
  Material m(TestShader());
  EXPECT_EQ(m.GetVector("_PopupClipRect"), Vector4());
  // Also keeps these globals from reaching tests that run later in the same process.
  Shader::ClearGlobals();
  EXPECT_EQ(Shader::GetGlobalVector("_PopupClipRect"), Vector4());
}
