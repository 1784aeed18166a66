#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/RenderState.h"

namespace Engine {

enum class ShaderPropertyType : std::uint8_t { Float, Int, Vector, Matrix, Texture };

struct ShaderUniform {
  std::string name;
  ShaderPropertyType type = ShaderPropertyType::Float;
  int components = 1;  // 1..4 for Float/Vector, 16 for Matrix
};

// Default of a property when neither the material nor a global sets it.
struct ShaderDefault {
  std::string name;
  std::array<float, 4> value{0, 0, 0, 0};
  std::string texture;  // "white", "black", "gray", "clear" for texture properties
};

enum class ShaderStage { Vertex, Fragment };

// One shader file: a header block of "@key value" lines, then "@vertex" and "@fragment"
// sections of GLSL ES 3.00 without the #version line.
//
//   @shader Engine/Unlit            name used by Shader::Find
//   @blend alpha                    off | alpha | additive | premultiplied | multiply
//   @zwrite off                     on | off
//   @ztest lequal                   never | less | equal | lequal | greater | notequal | gequal | always
//   @cull off                       off | back | front
//   @queue 3000                     render queue (default 2000 when blend is off, else 3000)
//   @keywords MASK BRUSH            keywords that select compiled variants (#define NAME 1)
//   @batch on                       small meshes may be merged into one draw, their vertices
//                                   pre-transformed to world space (the vertex stage must not
//                                   depend on object space; _ObjectToWorld is then identity)
//   @default _Color 1 1 1 1         value of a uniform when nothing sets it
//   @default _MainTex white         texture default: white, black, gray or clear
//
// Every stage gets the engine prelude: the version line, the variant defines, float
// precision and the engine uniforms (_ObjectToWorld, _MatrixV, _MatrixP, _MatrixVP, _MVP,
// _ScreenParams, _Time, _WorldSpaceCameraPos). The vertex stage also gets the attributes
// a_Position, a_Normal, a_Color, a_TexCoord0..a_TexCoord3; the fragment stage writes the
// declared output fragColor. A sampler X may be paired with vec4 X_ST (scale xy, offset zw)
// and vec4 X_TexelSize (1/w, 1/h, w, h), filled from the texture property.
class ShaderSource {
 public:
  static std::optional<ShaderSource> Parse(std::string_view text, std::string* error = nullptr);

  // Full GLSL of a stage with the keywords of `variantMask` (bit i = keywords[i]) defined.
  std::string Build(ShaderStage stage, std::uint64_t variantMask) const;

  // Uniform names the engine fills itself; they are not material properties.
  static bool IsEngineUniform(std::string_view name);

  std::string name;
  RenderState state;
  std::vector<std::string> keywords;
  std::vector<ShaderDefault> defaults;
  std::vector<ShaderUniform> uniforms;  // material properties declared by the stages
  std::string vertex;
  std::string fragment;
  int vertexLine = 1;  // first source line of each section, for compiler messages
  int fragmentLine = 1;
};

}  // namespace Engine
