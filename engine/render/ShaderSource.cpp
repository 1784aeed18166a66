/*
 * Turns shader text into render state, defaults, keywords and two GLSL sections, and later
 * assembles the full source of a stage from them. Parse walks the text line by line: lines
 * starting with @ steer it, and the others are added to the section that is open. Once the text is
 * read, it checks the required parts, settles the queue and gathers the uniforms of both sections.
 * Build then puts the version line, defines and shared declarations ahead of the stored section.
 * Line numbers noted while parsing let compiler messages point into the shader file.
 */
#include "engine/render/ShaderSource.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <sstream>

namespace Engine {

namespace {

// IsEngineUniform lists these same eight names. Keep the two in step, or a shader that declares
// one of them again would have it listed as a material property.
constexpr const char* kEngineUniforms =
    "uniform mat4 _ObjectToWorld;\n"
    "uniform mat4 _MatrixV;\n"
    "uniform mat4 _MatrixP;\n"
    "uniform mat4 _MatrixVP;\n"
    "uniform mat4 _MVP;\n"
    "uniform vec4 _ScreenParams;\n"
    "uniform vec4 _Time;\n"
    "uniform vec3 _WorldSpaceCameraPos;\n";

// Fixed locations give the attributes the same slots in each program, so a vertex layout need not
// be looked up per shader.
constexpr const char* kVertexInputs =
    "layout(location = 0) in vec3 a_Position;\n"
    "layout(location = 1) in vec3 a_Normal;\n"
    "layout(location = 2) in vec4 a_Color;\n"
    "layout(location = 3) in vec4 a_TexCoord0;\n"
    "layout(location = 4) in vec4 a_TexCoord1;\n"
    "layout(location = 5) in vec4 a_TexCoord2;\n"
    "layout(location = 6) in vec4 a_TexCoord3;\n";

// Returns a view into the given text, which must outlive the result. The casts to unsigned char
// matter because std::isspace is undefined for negative char values.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Splits on runs of whitespace without copying, so the words point into s. "  a  b " gives "a" and
// "b", and blank input gives an empty list.
std::vector<std::string_view> Words(std::string_view s) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    size_t j = i;
    while (j < s.size() && !std::isspace(static_cast<unsigned char>(s[j]))) ++j;
    if (j > i) out.push_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool ParseFloat(std::string_view s, float& out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  // The number must fill the whole word: "1.5" passes, but "1.5f" fails because the f is left
  // over, and "+1" fails because from_chars takes no leading plus.
  return ec == std::errc() && p == s.data() + s.size();
}

bool IsIdentifier(std::string_view s) {
  if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0]))) return false;
  return std::all_of(s.begin(), s.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// Removes // and /* */ comments so that commented-out uniforms are not taken as properties.
std::string StripComments(std::string_view src) {
  std::string out;
  out.reserve(src.size());
  for (size_t i = 0; i < src.size(); ++i) {
    if (src[i] == '/' && i + 1 < src.size() && src[i + 1] == '/') {
      while (i < src.size() && src[i] != '\n') ++i;
      // The line break is kept because CollectUniforms uses it to tell a declaration from the text
      // before it.
      if (i < src.size()) out += '\n';
    } else if (src[i] == '/' && i + 1 < src.size() && src[i + 1] == '*') {
      i += 2;
      while (i + 1 < src.size() && !(src[i] == '*' && src[i + 1] == '/')) ++i;
      // Moves from the star to the closing slash, and the loop's own step then passes it. A
      // comment that is never closed swallows the rest of the text.
      ++i;
      out += ' ';
    } else {
      out += src[i];
    }
  }
  return out;
}

// Types outside this list, such as mat3, give nullopt, and the caller then skips the declaration.
std::optional<ShaderUniform> UniformOfType(std::string_view type) {
  ShaderUniform u;
  if (type == "float") { u.type = ShaderPropertyType::Float; u.components = 1; }
  else if (type == "int" || type == "bool") { u.type = ShaderPropertyType::Int; u.components = 1; }
  else if (type == "vec2") { u.type = ShaderPropertyType::Vector; u.components = 2; }
  else if (type == "vec3") { u.type = ShaderPropertyType::Vector; u.components = 3; }
  else if (type == "vec4") { u.type = ShaderPropertyType::Vector; u.components = 4; }
  else if (type == "mat4") { u.type = ShaderPropertyType::Matrix; u.components = 16; }
  else if (type == "sampler2D") { u.type = ShaderPropertyType::Texture; u.components = 1; }
  else return std::nullopt;
  return u;
}

// Adds the uniforms found in src to out by splitting at semicolons, not by a real GLSL parse.
// Conditional blocks are not evaluated, so a uniform inside an #ifdef is listed whichever keywords
// are enabled.
void CollectUniforms(std::string_view src, std::vector<ShaderUniform>& out) {
  const std::string code = StripComments(src);
  std::string_view rest(code);
  while (!rest.empty()) {
    const size_t semi = rest.find(';');
    std::string_view stmt = Trim(rest.substr(0, semi));
    rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
    // A statement may follow preprocessor lines or a closing brace; look at its last line part.
    const size_t cut = stmt.find_last_of("\n}{");
    // "#ifdef MASK\nuniform sampler2D _Mask" is cut down to "uniform sampler2D _Mask". A
    // declaration therefore has to stand on one line to be found.
    if (cut != std::string_view::npos) stmt = Trim(stmt.substr(cut + 1));
    // "uniform" has seven letters, so index 7 must be whitespace; this rejects a longer word such
    // as "uniformScale".
    if (stmt.rfind("uniform", 0) != 0 || stmt.size() < 8 || !std::isspace(static_cast<unsigned char>(stmt[7]))) continue;
    std::string decl(stmt.substr(8));
    // With commas turned into spaces, "vec4 _A,_B" splits into the type and two names, and the
    // loop below gives both names that type.
    for (char& c : decl)
      if (c == ',') c = ' ';
    auto words = Words(decl);
    size_t i = 0;
    while (i < words.size() && (words[i] == "lowp" || words[i] == "mediump" || words[i] == "highp")) ++i;
    if (i >= words.size()) continue;
    auto base = UniformOfType(words[i]);
    if (!base) continue;
    for (++i; i < words.size(); ++i) {
      std::string_view name = words[i];
      // An array is listed by its bare name, so "_W[4]" becomes "_W" and its length is not kept.
      // In "_W [4]" the second word becomes empty and is skipped as no identifier.
      if (const size_t br = name.find('['); br != std::string_view::npos) name = name.substr(0, br);
      if (!IsIdentifier(name) || ShaderSource::IsEngineUniform(name)) continue;
      // The first declaration wins. Parse passes the vertex section first, so a uniform declared
      // in both stages appears once, at its vertex position.
      const bool seen = std::any_of(out.begin(), out.end(), [&](const ShaderUniform& u) { return u.name == name; });
      if (seen) continue;
      ShaderUniform u = *base;
      u.name = std::string(name);
      out.push_back(std::move(u));
    }
  }
}

}  // namespace

bool ShaderSource::IsEngineUniform(std::string_view name) {
  static constexpr std::string_view kNames[] = {"_ObjectToWorld", "_MatrixV", "_MatrixP", "_MatrixVP", "_MVP",
                                                "_ScreenParams", "_Time", "_WorldSpaceCameraPos"};
  if (std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames)) return true;
  // Per-texture scale/offset and texel size come from the texture property they name.
  auto ends = [&](std::string_view suffix) {
    // The name must be longer than the suffix: "_MainTex_ST" matches, while a plain "_ST" remains
    // an ordinary property.
    return name.size() > suffix.size() && name.substr(name.size() - suffix.size()) == suffix;
  };
  return ends("_ST") || ends("_TexelSize");
}

std::optional<ShaderSource> ShaderSource::Parse(std::string_view text, std::string* error) {
  auto fail = [&](int line, const std::string& what) -> std::optional<ShaderSource> {
    if (error) *error = "line " + std::to_string(line) + ": " + what;
    return std::nullopt;
  };
  ShaderSource s;
  bool queueSet = false;
  enum class Section { Header, Vertex, Fragment } section = Section::Header;
  // Null while in the header. Header lines never reach the appends at the end of the loop, so it
  // is set before its first use.
  std::string* target = nullptr;
  int lineNo = 0;
  size_t pos = 0;
  // The <= lets a last line without a line break, or an empty text, still be handled as a line.
  // When no break is left, pos becomes size + 1 and the loop ends.
  while (pos <= text.size()) {
    const size_t nl = text.find('\n', pos);
    std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
    ++lineNo;
    const std::string_view trimmed = Trim(line);
    if (!trimmed.empty() && trimmed[0] == '@') {
      auto words = Words(trimmed.substr(1));
      if (words.empty()) return fail(lineNo, "empty directive");
      // Directive names ignore case, as do arguments read through arg below. Shader names,
      // keywords and the property names of defaults are taken as written.
      const std::string key = Lower(words[0]);
      if (key == "vertex" || key == "fragment") {
        section = key == "vertex" ? Section::Vertex : Section::Fragment;
        target = section == Section::Vertex ? &s.vertex : &s.fragment;
        if (!target->empty()) return fail(lineNo, "section @" + key + " given twice");
        (section == Section::Vertex ? s.vertexLine : s.fragmentLine) = lineNo + 1;
        continue;
      }
      if (section != Section::Header) return fail(lineNo, "directive @" + key + " after the code sections");
      // A missing argument reads as an empty string, which none of the accepted values match, so
      // it ends in the same error as a wrong one.
      auto arg = [&](size_t i) { return i < words.size() ? Lower(words[i]) : std::string(); };
      if (key == "shader") {
        // Takes the rest of the line, not one word, so a name may contain spaces.
        s.name = std::string(Trim(trimmed.substr(1 + words[0].size())));
      } else if (key == "blend") {
        const std::string v = arg(1);
        if (v == "off") s.state.blend = BlendMode::Off;
        else if (v == "alpha") s.state.blend = BlendMode::Alpha;
        else if (v == "additive") s.state.blend = BlendMode::Additive;
        else if (v == "premultiplied") s.state.blend = BlendMode::Premultiplied;
        else if (v == "multiply") s.state.blend = BlendMode::Multiply;
        else return fail(lineNo, "unknown blend mode '" + v + "'");
      } else if (key == "zwrite") {
        const std::string v = arg(1);
        if (v != "on" && v != "off") return fail(lineNo, "zwrite takes on or off");
        s.state.zWrite = v == "on";
      } else if (key == "ztest") {
        const std::string v = arg(1);
        static const std::pair<const char*, CompareFunction> kTests[] = {
            {"never", CompareFunction::Never},     {"less", CompareFunction::Less},
            {"equal", CompareFunction::Equal},     {"lequal", CompareFunction::LessEqual},
            {"greater", CompareFunction::Greater}, {"notequal", CompareFunction::NotEqual},
            {"gequal", CompareFunction::GreaterEqual}, {"always", CompareFunction::Always}};
        bool found = false;
        for (auto& [n, f] : kTests)
          if (v == n) { s.state.zTest = f; found = true; }
        if (!found) return fail(lineNo, "unknown depth test '" + v + "'");
      } else if (key == "cull") {
        const std::string v = arg(1);
        if (v == "off") s.state.cull = CullMode::Off;
        else if (v == "back") s.state.cull = CullMode::Back;
        else if (v == "front") s.state.cull = CullMode::Front;
        else return fail(lineNo, "unknown cull mode '" + v + "'");
      } else if (key == "queue") {
        float q = 0;
        if (words.size() < 2 || !ParseFloat(words[1], q)) return fail(lineNo, "queue takes a number");
        s.state.queue = static_cast<int>(q);
        // Remembers an explicit queue, so that the choice by blend mode after the loop doesn't
        // overwrite it.
        queueSet = true;
      } else if (key == "batch") {
        const std::string v = arg(1);
        if (v != "on" && v != "off") return fail(lineNo, "batch takes on or off");
        s.state.batchable = v == "on";
      } else if (key == "keywords") {
        for (size_t i = 1; i < words.size(); ++i) {
          if (!IsIdentifier(words[i])) return fail(lineNo, "bad keyword '" + std::string(words[i]) + "'");
          // A repeated keyword is dropped, since a second entry would use up another mask bit for
          // the same define.
          if (std::find(s.keywords.begin(), s.keywords.end(), words[i]) == s.keywords.end())
            s.keywords.emplace_back(words[i]);
        }
        // Variant masks have 64 bits, one per keyword, and a higher index would shift past the end
        // in VariantMask and Build.
        if (s.keywords.size() > 64) return fail(lineNo, "more than 64 keywords");
      } else if (key == "default") {
        if (words.size() < 3 || !IsIdentifier(words[1])) return fail(lineNo, "@default takes a name and a value");
        ShaderDefault d;
        d.name = std::string(words[1]);
        // A single value that is not a number is read as a texture name. "@default _MainTex white"
        // has three words and lands here, while "@default _Cutoff 0.5" goes to the number branch
        // and sets value[0], leaving the other three at 0.
        if (words.size() == 3 && !ParseFloat(words[2], d.value[0])) {
          d.texture = Lower(words[2]);
          if (d.texture != "white" && d.texture != "black" && d.texture != "gray" && d.texture != "clear")
            return fail(lineNo, "unknown texture default '" + d.texture + "'");
        } else {
          // Six words are the directive, the name and four numbers.
          if (words.size() > 6) return fail(lineNo, "@default takes at most four numbers");
          for (size_t i = 2; i < words.size(); ++i)
            if (!ParseFloat(words[i], d.value[i - 2])) return fail(lineNo, "bad number '" + std::string(words[i]) + "'");
        }
        s.defaults.push_back(std::move(d));
      } else {
        return fail(lineNo, "unknown directive @" + key);
      }
      continue;
    }
    if (section == Section::Header) {
      if (!trimmed.empty() && trimmed.rfind("//", 0) != 0) return fail(lineNo, "code before @vertex");
      continue;
    }
    // The line goes in untrimmed, blank lines and comments included, so that line numbers in the
    // section keep matching the file.
    target->append(line);
    target->push_back('\n');
  }
  if (s.name.empty()) return fail(1, "missing @shader name");
  if (Trim(s.vertex).empty()) return fail(lineNo, "missing @vertex section");
  if (Trim(s.fragment).empty()) return fail(lineNo, "missing @fragment section");
  // Settled after the loop because @blend may come on any header line.
  if (!queueSet) s.state.queue = s.state.blend == BlendMode::Off ? 2000 : 3000;
  CollectUniforms(s.vertex, s.uniforms);
  CollectUniforms(s.fragment, s.uniforms);
  return s;
}

// With keywords MASK and BRUSH, a mask of 2 defines just BRUSH. Bits beyond the keyword list have
// no effect.
std::string ShaderSource::Build(ShaderStage stage, std::uint64_t variantMask) const {
  std::ostringstream out;
  // GLSL ES requires the version line to come before anything else, so the defines follow it.
  out << "#version 300 es\n";
  for (size_t i = 0; i < keywords.size(); ++i)
    if (variantMask & (std::uint64_t{1} << i)) out << "#define " << keywords[i] << " 1\n";
  // Fragment shaders in GLSL ES have no default float precision, so it has to be set before the
  // first float declaration, which is in the uniforms.
  out << "precision highp float;\nprecision highp int;\n" << kEngineUniforms;
  if (stage == ShaderStage::Vertex) {
    out << kVertexInputs << "#line " << vertexLine << "\n" << vertex;
  } else {
    out << "layout(location = 0) out vec4 fragColor;\n#line " << fragmentLine << "\n" << fragment;
  }
  return out.str();
}

}  // namespace Engine
