/*
 * Draws meshes with OpenGL into an offscreen screen buffer or a render texture, and copies the
 * screen buffer to the window when the frame ends. GPU copies of resources are made on first use
 * and kept in the resource's own slot; version numbers tell when texture, target or mesh data must
 * be sent again. A cache of bindings and render state skips repeated GL calls, so code that
 * changes such state directly must correct or invalidate it. BeginFrame may leave another
 * framebuffer bound, so SetTarget and SetViewport have to follow it before Clear and Draw.
 */
#include "engine/render/GLDevice.h"

#include <algorithm>
#include <cstring>
#include <string>

#include <epoxy/gl.h>

#include "engine/core/Log.h"
#include "engine/render/Display.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture2D.h"

namespace Engine {

namespace {

// GL objects die with their context; a resource outliving its device must not delete names
// that belong to nobody (or to a newer context).
template <class T>
T* Owned(GpuSlot& slot, const std::shared_ptr<int>& alive) {
  // An empty slot makes the cast yield null. Data made by another device fails the token
  // comparison, so the caller builds new objects for this context.
  auto* d = dynamic_cast<T*>(slot.get());
  if (d && d->alive.lock() == alive) return d;
  return nullptr;
}

// GPU copy of a Texture2D. Width, height and format describe the storage last allocated, which
// decides whether an upload can write into it or must allocate again.
struct GLTextureData final : GpuData {
  std::weak_ptr<int> alive;
  GLuint name = 0;
  // Starts with all bits set, the mark that no upload has been handled yet.
  std::uint64_t pixelVersion = ~std::uint64_t{0};
  std::uint64_t samplerVersion = 0;
  int width = 0;
  int height = 0;
  TextureFormat format = TextureFormat::RGBA32;
  bool hasMips = false;
  ~GLTextureData() override {
    if (name && !alive.expired()) glDeleteTextures(1, &name);
  }
};

// Framebuffer, colour texture and optional depth buffer of a RenderTexture. A changed
// storageVersion replaces the whole set instead of resizing it; depth stays 0 when the texture
// asks for none.
struct GLTargetData final : GpuData {
  std::weak_ptr<int> alive;
  GLuint fbo = 0;
  GLuint color = 0;
  GLuint depth = 0;
  std::uint64_t storageVersion = 0;
  std::uint64_t samplerVersion = 0;
  ~GLTargetData() override {
    if (alive.expired()) return;
    if (fbo) glDeleteFramebuffers(1, &fbo);
    if (color) glDeleteTextures(1, &color);
    if (depth) glDeleteRenderbuffers(1, &depth);
  }
};

// One vertex array, vertex buffer and index buffer for a whole mesh. Its sub-meshes share them and
// are drawn as ranges of the index buffer.
struct GLMeshData final : GpuData {
  std::weak_ptr<int> alive;
  GLuint vao = 0;
  GLuint vbo = 0;
  GLuint ebo = 0;
  std::uint64_t vertexVersion = 0;
  std::uint64_t indexVersion = 0;
  std::vector<std::uint32_t> maxIndex;  // per sub-mesh, or ~0 when empty
  // Count at the last upload, which is what the index check in Draw must compare with.
  int vertexCount = 0;
  bool badLogged = false;
  ~GLMeshData() override {
    if (alive.expired()) return;
    if (vao) glDeleteVertexArrays(1, &vao);
    if (vbo) glDeleteBuffers(1, &vbo);
    if (ebo) glDeleteBuffers(1, &ebo);
  }
};

// Where ApplyMaterial takes a value from: the property itself, the scale and offset stored with a
// texture property, or the size of that texture.
enum class UniformSource : std::uint8_t { Property, ScaleOffset, TexelSize };

// One active uniform filled from a material. For a sampler, unit is its own texture unit; for a
// TexelSize uniform it is the unit of the sampler it describes, or -1 if the program has no such
// sampler.
struct UniformSlot {
  int id = 0;  // property id (for ScaleOffset/TexelSize: the texture's id)
  GLint location = -1;
  GLenum type = GL_FLOAT;
  int unit = -1;
  UniformSource source = UniformSource::Property;
};

}  // namespace

// One linked shader variant, its uniform locations and a record of what was last written to them.
// GL keeps uniform values in the program object even while another program is in use, so the last*
// fields are kept per program and let Draw skip uploads.
struct GLProgramData final : GpuData {
  std::weak_ptr<int> alive;
  GLuint program = 0;
  // A failed entry stays in its slot, so a broken variant is not compiled again on every draw.
  bool failed = false;
  const Shader* shader = nullptr;
  // A location of -1 means the linked program does not use that uniform, and Draw then skips it.
  GLint objectToWorld = -1, mvp = -1, matrixV = -1, matrixP = -1, matrixVP = -1, screenParams = -1, time = -1,
        cameraPos = -1;
  std::vector<UniformSlot> uniforms;
  // The three unit vectors grow together in Program and share one index, the texture unit.
  std::vector<int> unitIds;  // texture property id per unit
  // Textures picked by the last ApplyMaterial; null stands for the sampler's default.
  std::vector<const Texture*> unitTextures;
  std::vector<const ShaderDefault*> unitDefaults;
  int lastMaterial = -1;
  std::uint64_t lastMaterialVersion = 0;
  std::uint64_t lastGlobals = 0;
  std::uint64_t lastView = 0;
  ~GLProgramData() override {
    if (program && !alive.expired()) glDeleteProgram(program);
  }
};

namespace {

// Pairs the storage format with the layout of the CPU pixels. The 16-bit formats keep red in the
// highest bits, so 0xF00F in RGBA4444 is opaque red. Alpha8 is stored in the red channel and needs
// the swizzle that EnsureTexture2D sets.
void FormatOf(TextureFormat f, GLenum& internal, GLenum& format, GLenum& type) {
  switch (f) {
    case TextureFormat::RGBA32: internal = GL_RGBA8; format = GL_RGBA; type = GL_UNSIGNED_BYTE; return;
    case TextureFormat::RGB24: internal = GL_RGB8; format = GL_RGB; type = GL_UNSIGNED_BYTE; return;
    case TextureFormat::RGBA4444: internal = GL_RGBA4; format = GL_RGBA; type = GL_UNSIGNED_SHORT_4_4_4_4; return;
    case TextureFormat::RGB565: internal = GL_RGB565; format = GL_RGB; type = GL_UNSIGNED_SHORT_5_6_5; return;
    case TextureFormat::Alpha8: internal = GL_R8; format = GL_RED; type = GL_UNSIGNED_BYTE; return;
  }
}

// Acts on the texture bound to the active unit, so the right one has to be bound there beforehand.
// Pass mips as true only when the smaller levels exist: with a mipmap filter and no levels the
// texture is incomplete and does not sample properly.
void SetSampler(const Texture& t, bool mips) {
  GLint mag = GL_LINEAR, min = GL_LINEAR;
  switch (t.filterMode()) {
    case FilterMode::Point: mag = GL_NEAREST; min = mips ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST; break;
    case FilterMode::Bilinear: mag = GL_LINEAR; min = mips ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR; break;
    case FilterMode::Trilinear: mag = GL_LINEAR; min = mips ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR; break;
  }
  GLint wrap = GL_REPEAT;
  switch (t.wrapMode()) {
    case TextureWrapMode::Repeat: wrap = GL_REPEAT; break;
    case TextureWrapMode::Clamp: wrap = GL_CLAMP_TO_EDGE; break;
    case TextureWrapMode::Mirror: wrap = GL_MIRRORED_REPEAT; break;
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
}

// Returns the shader object, or 0 after deleting it and writing the reason to log. On success log
// is left alone.
GLuint Compile(GLenum stage, const std::string& src, const std::string& shaderName, std::string& log) {
  GLuint s = glCreateShader(stage);
  const char* text = src.c_str();
  glShaderSource(s, 1, &text, nullptr);
  glCompileShader(s);
  GLint ok = GL_FALSE;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
    // At least one byte is reserved even when the driver reports an empty log. The c_str() call
    // below drops the terminating zero and any unused rest.
    std::string info(static_cast<std::size_t>(std::max(len, 1)), '\0');
    glGetShaderInfoLog(s, len, nullptr, info.data());
    log = "shader '" + shaderName + "' " + (stage == GL_VERTEX_SHADER ? "vertex" : "fragment") +
          " stage: " + info.c_str();
    glDeleteShader(s);
    return 0;
  }
  return s;
}

GLenum CompareOf(CompareFunction f) {
  switch (f) {
    case CompareFunction::Never: return GL_NEVER;
    case CompareFunction::Less: return GL_LESS;
    case CompareFunction::Equal: return GL_EQUAL;
    case CompareFunction::LessEqual: return GL_LEQUAL;
    case CompareFunction::Greater: return GL_GREATER;
    case CompareFunction::NotEqual: return GL_NOTEQUAL;
    case CompareFunction::GreaterEqual: return GL_GEQUAL;
    case CompareFunction::Always: return GL_ALWAYS;
  }
  // Reached only by a value outside the enum.
  return GL_LEQUAL;
}

const std::shared_ptr<Texture2D>& DefaultTexture(const ShaderDefault* d) {
  if (d) {
    if (d->texture == "black") return Texture2D::blackTexture();
    if (d->texture == "gray") return Texture2D::grayTexture();
    if (d->texture == "clear") return Texture2D::clearTexture();
  }
  return Texture2D::whiteTexture();
}

}  // namespace

// Needs the display's GL context to be current, since GL calls follow at once. Resource data keeps
// a weak reference to the token in alive_ and uses it to tell whether it belongs to this device.
GLDevice::GLDevice(Display& display) : display_(display), alive_(std::make_shared<int>(0)) {
  // Rows of pixels are stored without padding. An RGB24 row of 3 pixels has 9 bytes, but at GL's
  // default alignment of 4 the next row would be read from byte 12.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // Clockwise triangles (as seen by the viewer) are front faces.
  glFrontFace(GL_CW);
  glDisable(GL_DITHER);
  // Values of vertex attributes a mesh does not have.
  glVertexAttrib4f(1, 0.0f, 0.0f, -1.0f, 0.0f);
  // These constants belong to the context and not to a vertex array, so setting them once serves
  // every mesh. A mesh without colours reads opaque white.
  glVertexAttrib4f(2, 1.0f, 1.0f, 1.0f, 1.0f);
  // UV channel c uses slot 3 + c, as in Draw.
  for (GLuint i = 3; i <= 6; ++i) glVertexAttrib4f(i, 0.0f, 0.0f, 0.0f, 1.0f);
  EnsureScreenTarget(display.width(), display.height());
}

// The context must still be current here. Once the token is gone, GPU data still held by textures,
// meshes and shaders makes no GL calls when it is destroyed.
GLDevice::~GLDevice() {
  if (screenFbo_) glDeleteFramebuffers(1, &screenFbo_);
  if (screenColor_) glDeleteRenderbuffers(1, &screenColor_);
  if (screenDepth_) glDeleteRenderbuffers(1, &screenDepth_);
  alive_.reset();
}

std::string GLDevice::rendererName() const { return display_.rendererName(); }

// Creates the screen framebuffer on the first call and gives it new storage when the size changes;
// otherwise it returns without touching GL. The object names survive a resize. Sizes below 1 are
// raised to 1.
void GLDevice::EnsureScreenTarget(int width, int height) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  if (screenFbo_ && width == screenWidth_ && height == screenHeight_) return;
  if (!screenFbo_) {
    glGenFramebuffers(1, &screenFbo_);
    glGenRenderbuffers(1, &screenColor_);
    glGenRenderbuffers(1, &screenDepth_);
  }
  glBindRenderbuffer(GL_RENDERBUFFER, screenColor_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, screenDepth_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
  BindFramebuffer(screenFbo_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, screenColor_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, screenDepth_);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) Log::Error("GL: screen framebuffer incomplete");
  screenWidth_ = width;
  screenHeight_ = height;
  // New storage has undefined contents, so it is cleared to opaque black. A clear obeys the
  // scissor box and the depth mask, hence both are opened first.
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0, 0, 0, 1);
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // The depth mask was set without ApplyState, so the cached state may no longer match GL.
  cache_.stateKnown = false;
  // The previous picture went with the old storage; the next Clear or Draw on the screen sets this
  // again.
  screenHasFrame_ = false;
}

// Binds for reading and drawing together, and does nothing when the cache already names fbo. Code
// that binds directly, as EndFrame does, has to write the cache itself.
void GLDevice::BindFramebuffer(unsigned fbo) {
  if (cache_.framebuffer == fbo) return;
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  cache_.framebuffer = fbo;
  ++stats.targetChanges;
}

void GLDevice::BindTexture(int unit, unsigned texture) {
  // A unit the cache has no entry for is ignored without a message.
  if (unit < 0 || unit >= static_cast<int>(cache_.textures.size())) return;
  if (cache_.textures[static_cast<std::size_t>(unit)] == texture) return;
  if (cache_.activeUnit != unit) {
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    cache_.activeUnit = unit;
  }
  glBindTexture(GL_TEXTURE_2D, texture);
  cache_.textures[static_cast<std::size_t>(unit)] = texture;
  ++stats.textureBinds;
}

void GLDevice::BeginFrame(int screenWidth, int screenHeight) {
  EnsureScreenTarget(screenWidth, screenHeight);
  target_ = nullptr;
}

// Null selects the screen buffer. Clear and Draw use target_ to note that the screen received
// content, and TextureName uses it to avoid sampling the texture being drawn into.
void GLDevice::SetTarget(RenderTexture* target) {
  target_ = target;
  if (!target) {
    BindFramebuffer(screenFbo_);
    targetHeight_ = screenHeight_;
    return;
  }
  GLuint fbo = 0;
  EnsureRenderTarget(*target, &fbo);
  BindFramebuffer(fbo);
  targetHeight_ = target->height();
}

// The remembered rectangle is also the area Clear fills, so set the viewport before clearing.
void GLDevice::SetViewport(int x, int y, int width, int height) {
  const std::array<int, 4> v{x, y, width, height};
  if (cache_.viewport == v) return;
  glViewport(x, y, width, height);
  cache_.viewport = v;
}

void GLDevice::Clear(bool color, bool depth, const Color& c) {
  if (!color && !depth) return;
  if (!target_) screenHasFrame_ = true;
  const auto& v = cache_.viewport;
  // glClear ignores the viewport but obeys the scissor box, so the box is set to the viewport.
  // With a viewport of 100, 0, 400, 300 only columns 100 to 499 and rows 0 to 299 are cleared.
  glEnable(GL_SCISSOR_TEST);
  glScissor(v[0], v[1], v[2], v[3]);
  GLbitfield mask = 0;
  if (color) {
    glClearColor(c.r, c.g, c.b, c.a);
    mask |= GL_COLOR_BUFFER_BIT;
  }
  if (depth) {
    // Depth is cleared only while the depth mask is on, and the state of the last draw may have
    // turned it off.
    glDepthMask(GL_TRUE);
    glClearDepthf(1.0f);
    mask |= GL_DEPTH_BUFFER_BIT;
    cache_.stateKnown = false;  // the depth mask changed behind the cache
  }
  glClear(mask);
  // Scissoring stays off outside a clear; left on, it would also cut off draws and the copy to the
  // window.
  glDisable(GL_SCISSOR_TEST);
  ++stats.clears;
}

// Compares blending, depth and culling with the last applied state and sends only the groups that
// differ. When the cache is marked unknown, all three are sent.
void GLDevice::ApplyState(const RenderState& s) {
  const bool known = cache_.stateKnown;
  // This refers to the cached state itself, so the cache may be overwritten only after the last
  // comparison.
  const RenderState& c = cache_.state;
  bool changed = false;
  if (!known || s.blend != c.blend) {
    changed = true;
    if (s.blend == BlendMode::Off) {
      glDisable(GL_BLEND);
    } else {
      glEnable(GL_BLEND);
      // Alpha is accumulated as coverage so render textures and captures stay meaningful.
      switch (s.blend) {
        // Alpha uses a source factor of one: drawing alpha 0.5 over alpha 0.5 gives 0.5 + 0.5 *
        // 0.5 = 0.75. With the colour's factors it would give 0.5.
        case BlendMode::Alpha: glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA); break;
        // The alpha factors zero and one keep the target's alpha as it was; Multiply does the
        // same.
        case BlendMode::Additive: glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE); break;
        case BlendMode::Premultiplied: glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA); break;
        case BlendMode::Multiply: glBlendFuncSeparate(GL_DST_COLOR, GL_ZERO, GL_ZERO, GL_ONE); break;
        case BlendMode::Off: break;
      }
    }
  }
  // GL writes no depth while the depth test is disabled. A state with zTest Always therefore still
  // needs the test enabled if it writes depth, and only Always without zWrite can switch it off.
  const bool testNeeded = s.zTest != CompareFunction::Always || s.zWrite;
  const bool testWas = c.zTest != CompareFunction::Always || c.zWrite;
  if (!known || s.zTest != c.zTest || s.zWrite != c.zWrite) {
    changed = true;
    if (testNeeded) {
      if (!known || !testWas) glEnable(GL_DEPTH_TEST);
      glDepthFunc(CompareOf(s.zTest));
    } else if (!known || testWas) {
      glDisable(GL_DEPTH_TEST);
    }
    glDepthMask(s.zWrite ? GL_TRUE : GL_FALSE);
  }
  if (!known || s.cull != c.cull) {
    changed = true;
    if (s.cull == CullMode::Off) {
      glDisable(GL_CULL_FACE);
    } else {
      glEnable(GL_CULL_FACE);
      glCullFace(s.cull == CullMode::Back ? GL_BACK : GL_FRONT);
    }
  }
  if (changed) ++stats.renderStateChanges;
  cache_.state = s;
  cache_.stateKnown = true;
}

// Returns the program of one shader variant, compiling it on first request, or null if it failed
// now or earlier. A newly linked program is left in use and recorded in the cache.
GLProgramData* GLDevice::Program(const Shader& shader, std::uint64_t mask) {
  GpuSlot& slot = shader.variant(mask);
  if (auto* p = Owned<GLProgramData>(slot, alive_)) return p->failed ? nullptr : p;

  auto data = std::make_unique<GLProgramData>();
  data->alive = alive_;
  data->shader = &shader;
  GLProgramData* p = data.get();
  // The entry enters the slot before compiling so that a failure is remembered too. The slot now
  // owns the object, and p keeps pointing to it.
  slot.reset(std::move(data));

  std::string log;
  const ShaderSource& src = shader.source();
  GLuint vs = Compile(GL_VERTEX_SHADER, src.Build(ShaderStage::Vertex, mask), shader.name(), log);
  // The fragment stage is not tried after a vertex failure, so log holds the error that stopped
  // the build.
  GLuint fs = vs ? Compile(GL_FRAGMENT_SHADER, src.Build(ShaderStage::Fragment, mask), shader.name(), log) : 0;
  if (!vs || !fs) {
    if (vs) glDeleteShader(vs);
    Log::Error("GL: " + log);
    p->failed = true;
    return nullptr;
  }
  GLuint prog = glCreateProgram();
  glAttachShader(prog, vs);
  glAttachShader(prog, fs);
  glLinkProgram(prog);
  // The linked program no longer needs the shader objects. GL frees them once they are also
  // detached, which happens when the program is deleted.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = GL_FALSE;
  glGetProgramiv(prog, GL_LINK_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    glGetProgramiv(prog, GL_INFO_LOG_LENGTH, &len);
    std::string info(static_cast<std::size_t>(std::max(len, 1)), '\0');
    glGetProgramInfoLog(prog, len, nullptr, info.data());
    Log::Error("GL: shader '" + shader.name() + "' does not link: " + info.c_str());
    glDeleteProgram(prog);
    p->failed = true;
    return nullptr;
  }
  p->program = prog;
  ++compiledPrograms_;

  // The sampler units below are written to the program in use, so this one must be current first.
  glUseProgram(prog);
  cache_.program = prog;
  GLint count = 0;
  glGetProgramiv(prog, GL_ACTIVE_UNIFORMS, &count);
  char nameBuf[256];
  for (GLint i = 0; i < count; ++i) {
    GLsizei len = 0;
    GLint size = 0;
    GLenum type = 0;
    glGetActiveUniform(prog, static_cast<GLuint>(i), sizeof nameBuf, &len, &size, &type, nameBuf);
    std::string name(nameBuf, static_cast<std::size_t>(len));
    // GL reports an array as name[0]. The plain name is what properties are looked up by, and it
    // also yields the location of the first element.
    if (const auto br = name.find('['); br != std::string::npos) name.resize(br);
    const GLint loc = glGetUniformLocation(prog, name.c_str());
    // Built-in uniforms and members of uniform blocks are active but have no location.
    if (loc < 0) continue;
    // Draw fills these from the view and the model matrix, so they stay out of the list
    // ApplyMaterial walks.
    if (name == "_ObjectToWorld") { p->objectToWorld = loc; continue; }
    if (name == "_MVP") { p->mvp = loc; continue; }
    if (name == "_MatrixV") { p->matrixV = loc; continue; }
    if (name == "_MatrixP") { p->matrixP = loc; continue; }
    if (name == "_MatrixVP") { p->matrixVP = loc; continue; }
    if (name == "_ScreenParams") { p->screenParams = loc; continue; }
    if (name == "_Time") { p->time = loc; continue; }
    if (name == "_WorldSpaceCameraPos") { p->cameraPos = loc; continue; }
    UniformSlot u;
    u.location = loc;
    u.type = type;
    auto ends = [&](const char* suffix) {
      const std::size_t n = std::strlen(suffix);
      // The name must be longer than the suffix, otherwise nothing would be left to name the
      // texture.
      return name.size() > n && name.compare(name.size() - n, n, suffix) == 0;
    };
    if (ends("_ST")) {
      u.source = UniformSource::ScaleOffset;
      // _MainTex_ST has 11 characters; without the last 3 it names the texture property _MainTex.
      // The 10 characters of _TexelSize are cut in the same way.
      u.id = Shader::PropertyToID(std::string_view(name).substr(0, name.size() - 3));
    } else if (ends("_TexelSize")) {
      u.source = UniformSource::TexelSize;
      u.id = Shader::PropertyToID(std::string_view(name).substr(0, name.size() - 10));
    } else {
      u.id = Shader::PropertyToID(name);
    }
    if (type == GL_SAMPLER_2D) {
      // Units are numbered from 0 in the order the samplers are found. The number is stored in the
      // program, so sending it once is enough.
      u.unit = static_cast<int>(p->unitIds.size());
      p->unitIds.push_back(u.id);
      p->unitDefaults.push_back(shader.FindDefault(u.id));
      p->unitTextures.push_back(nullptr);
      glUniform1i(loc, u.unit);
    }
    p->uniforms.push_back(u);
  }
  // TexelSize uniforms read the size of their sampler's texture.
  for (UniformSlot& u : p->uniforms) {
    // This waits until all uniforms are known, because GL may list a TexelSize uniform before its
    // sampler.
    if (u.source != UniformSource::TexelSize) continue;
    auto it = std::find(p->unitIds.begin(), p->unitIds.end(), u.id);
    u.unit = it == p->unitIds.end() ? -1 : static_cast<int>(it - p->unitIds.begin());
  }
  return p;
}

// Writes the material's uniforms to p, which must be the program in use. A value comes from the
// material, else from the global properties, else, for plain uniforms, from the shader's default.
// Textures are only noted here; Draw uploads and binds them.
void GLDevice::ApplyMaterial(GLProgramData& p, const Material& m) {
  const Shader& shader = *p.shader;
  auto resolve = [&](int id) -> const PropertyValue* {
    if (const PropertyValue* v = m.FindProperty(id)) return v;
    return Shader::GlobalProperty(id);
  };
  // Samplers first so TexelSize can read their textures.
  for (const UniformSlot& u : p.uniforms) {
    if (u.type != GL_SAMPLER_2D) continue;
    const PropertyValue* v = resolve(u.id);
    p.unitTextures[static_cast<std::size_t>(u.unit)] = v && v->texture ? v->texture.get() : nullptr;
  }
  for (const UniformSlot& u : p.uniforms) {
    if (u.type == GL_SAMPLER_2D) continue;
    if (u.source == UniformSource::ScaleOffset) {
      const PropertyValue* v = resolve(u.id);
      // Scale 1 and offset 0 leave the UVs unchanged when neither the material nor a global sets
      // the texture.
      const Vector4 st = v ? v->st : Vector4(1, 1, 0, 0);
      glUniform4f(u.location, st.x, st.y, st.z, st.w);
      continue;
    }
    if (u.source == UniformSource::TexelSize) {
      const Texture* t = u.unit >= 0 ? p.unitTextures[static_cast<std::size_t>(u.unit)] : nullptr;
      const float w = t && t->isValid() ? static_cast<float>(t->width()) : 1.0f;
      const float h = t && t->isValid() ? static_cast<float>(t->height()) : 1.0f;
      // A texture of 256 by 128 gives 0.00390625, 0.0078125, 256, 128. Without a valid texture all
      // four are 1.
      glUniform4f(u.location, 1.0f / w, 1.0f / h, w, h);
      continue;
    }
    const PropertyValue* v = resolve(u.id);
    Vector4 vec;
    if (v) {
      vec = v->vector;
    } else if (const ShaderDefault* d = shader.FindDefault(u.id)) {
      vec = Vector4(d->value[0], d->value[1], d->value[2], d->value[3]);
    }
    switch (u.type) {
      case GL_FLOAT: glUniform1f(u.location, vec.x); break;
      case GL_FLOAT_VEC2: glUniform2f(u.location, vec.x, vec.y); break;
      case GL_FLOAT_VEC3: glUniform3f(u.location, vec.x, vec.y, vec.z); break;
      case GL_FLOAT_VEC4: glUniform4f(u.location, vec.x, vec.y, vec.z, vec.w); break;
      case GL_INT:
      // The cast cuts toward zero: 2.7 reaches an int as 2, and 0.5 reaches a bool as false.
      case GL_BOOL: glUniform1i(u.location, static_cast<GLint>(vec.x)); break;
      case GL_FLOAT_MAT4: {
        // A missing property, or one that holds something other than a matrix, gives the identity.
        const Matrix4x4 mat = v && v->kind == PropertyValue::Kind::Matrix ? v->matrix : Matrix4x4::identity;
        glUniformMatrix4fv(u.location, 1, GL_FALSE, mat.data());
        break;
      }
      default: break;
    }
  }
  ++stats.materialChanges;
}

// Returns the texture's GL name after updating what is out of date. Pixels and sampler settings
// have separate versions, so changing a filter does not send the pixels again.
unsigned GLDevice::EnsureTexture2D(const Texture2D& t) {
  auto* d = Owned<GLTextureData>(t.gpu(), alive_);
  if (!d) {
    auto fresh = std::make_unique<GLTextureData>();
    fresh->alive = alive_;
    glGenTextures(1, &fresh->name);
    d = fresh.get();
    t.gpu().reset(std::move(fresh));
  }
  const bool needPixels = d->pixelVersion != t.pixelVersion() || d->width != t.width() || d->height != t.height() ||
                          d->format != t.format();
  if (needPixels) {
    const auto data = t.appliedData();
    // GL reads this many bytes without knowing the buffer's size: 64 by 64 RGBA32 needs 16384.
    // With fewer available the upload is skipped and the GPU copy keeps what it has.
    const std::size_t need = static_cast<std::size_t>(t.width()) * t.height() * BytesPerPixel(t.format());
    if (data.size() < need) {
      // The CPU copy was freed and the GPU copy is gone (new context): nothing to show.
      if (d->pixelVersion == ~std::uint64_t{0}) {
        Log::Error("GL: texture '" + t.name() + "' has no pixels to upload");
        // Replacing the starting mark keeps the message from repeating. The recorded size is still
        // 0 by 0, so a later call with enough pixels allocates and uploads.
        d->pixelVersion = t.pixelVersion();
      }
      return d->name;
    }
    BindTexture(0, d->name);
    GLenum internal, format, type;
    FormatOf(t.format(), internal, format, type);
    // Storage of the same size and format is overwritten in place; a first upload or a changed
    // shape allocates anew.
    if (d->width == t.width() && d->height == t.height() && d->format == t.format() && d->pixelVersion != ~std::uint64_t{0}) {
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, t.width(), t.height(), format, type, data.data());
    } else {
      glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internal), t.width(), t.height(), 0, format, type, data.data());
    }
    // The stored red value becomes alpha and the colour reads as one, so a byte of 128 is sampled
    // as about (1, 1, 1, 0.5).
    if (t.format() == TextureFormat::Alpha8) {
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_ONE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, GL_ONE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_ONE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_RED);
    } else if (d->format == TextureFormat::Alpha8) {
      // The swizzle stays with the texture object and must be undone when it stops being Alpha8.
      // This works because d->format still holds the previous format; it is updated further down.
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_RED);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, GL_GREEN);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_BLUE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ALPHA);
    }
    const bool mips = t.mipmap() && t.mipmapsRequested();
    // The upload changes only level 0, so the smaller levels are rebuilt from it each time.
    if (mips) glGenerateMipmap(GL_TEXTURE_2D);
    // Whether mipmaps exist decides the minification filter. Zeroing the stored version makes the
    // check below differ from any nonzero version and choose the filter again.
    if (mips != d->hasMips) d->samplerVersion = 0;
    d->hasMips = mips;
    d->width = t.width();
    d->height = t.height();
    d->format = t.format();
    d->pixelVersion = t.pixelVersion();
  }
  if (d->samplerVersion != t.samplerVersion()) {
    BindTexture(0, d->name);
    SetSampler(t, d->hasMips);
    d->samplerVersion = t.samplerVersion();
  }
  return d->name;
}

// Returns the colour texture and, if asked, the framebuffer. When it has to build them it leaves
// the new framebuffer bound, so a caller in the middle of a pass must bind its own again, as
// TextureName does.
unsigned GLDevice::EnsureRenderTarget(RenderTexture& rt, unsigned* framebuffer) {
  rt.MarkUsed();
  auto* d = Owned<GLTargetData>(rt.gpu(), alive_);
  if (!d || d->storageVersion != rt.storageVersion()) {
    auto fresh = std::make_unique<GLTargetData>();
    fresh->alive = alive_;
    fresh->storageVersion = rt.storageVersion();
    glGenTextures(1, &fresh->color);
    BindTexture(0, fresh->color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, std::max(rt.width(), 1), std::max(rt.height(), 1), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, nullptr);
    // Only level 0 is allocated, so a mipmap filter must not be chosen.
    SetSampler(rt, false);
    fresh->samplerVersion = rt.samplerVersion();
    glGenFramebuffers(1, &fresh->fbo);
    BindFramebuffer(fresh->fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, fresh->color, 0);
    if (rt.depth() > 0) {
      glGenRenderbuffers(1, &fresh->depth);
      glBindRenderbuffer(GL_RENDERBUFFER, fresh->depth);
      // Any request above 16 bits gets 24; 1 to 16 get 16.
      glRenderbufferStorage(GL_RENDERBUFFER, rt.depth() > 16 ? GL_DEPTH_COMPONENT24 : GL_DEPTH_COMPONENT16,
                            std::max(rt.width(), 1), std::max(rt.height(), 1));
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, fresh->depth);
    }
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
      Log::Error("GL: render texture '" + rt.name() + "' framebuffer incomplete");
    // A new render texture reads as transparent black until something draws into it.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 0);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | (rt.depth() > 0 ? GL_DEPTH_BUFFER_BIT : 0));
    // The clear left depth writes on, whatever the cached state says, so the next ApplyState sends
    // everything.
    cache_.stateKnown = false;
    // Taken before the move empties fresh. The slot then owns the new objects and destroys the
    // ones it held.
    d = fresh.get();
    rt.gpu().reset(std::move(fresh));
  }
  if (d->samplerVersion != rt.samplerVersion()) {
    BindTexture(0, d->color);
    SetSampler(rt, false);
    d->samplerVersion = rt.samplerVersion();
  }
  if (framebuffer) *framebuffer = d->fbo;
  return d->color;
}

// Finds a name to bind for any input: a null or invalid texture, or the current target, falls
// through to the default texture at the end.
unsigned GLDevice::TextureName(const Texture* t, const ShaderDefault* fallback) {
  if (t && t->isValid()) {
    if (t->isRenderTexture()) {
      auto* rt = const_cast<RenderTexture*>(static_cast<const RenderTexture*>(t));
      // Sampling the target being drawn into is undefined in GL; show the default instead.
      if (rt != target_) {
        // Building the render texture binds its framebuffer. Without binding the saved one again,
        // the draw would go into the texture it is about to sample.
        const unsigned saved = cache_.framebuffer;
        const unsigned name = EnsureRenderTarget(*rt, nullptr);
        BindFramebuffer(saved);
        return name;
      }
    } else {
      return EnsureTexture2D(*static_cast<const Texture2D*>(t));
    }
  }
  return EnsureTexture2D(*DefaultTexture(fallback));
}

void GLDevice::UploadTexture(const Texture2D& texture) {
  if (!texture.isValid()) return;
  EnsureTexture2D(texture);
}

// Draws one sub-mesh. Mesh buffers are refreshed and checked first; then come render state,
// program, material, textures, view and model matrix. A missing part, a bad sub-mesh number or an
// empty sub-mesh ends the call without a message.
void GLDevice::Draw(const DrawCommand& cmd) {
  if (!cmd.mesh || !cmd.material || !cmd.view) return;
  const Mesh& mesh = *cmd.mesh;
  const Material& mat = *cmd.material;
  const Shader* shader = mat.shader();
  if (!shader || cmd.subMesh < 0 || cmd.subMesh >= mesh.subMeshCount()) return;
  const auto& indices = mesh.GetIndices(cmd.subMesh);
  if (indices.empty() || mesh.vertexCount() == 0) return;

  GLProgramData* p = Program(*shader, mat.variantMask());
  if (!p) return;

  // Mesh buffers.
  auto* md = Owned<GLMeshData>(mesh.gpu(), alive_);
  if (!md) {
    auto fresh = std::make_unique<GLMeshData>();
    fresh->alive = alive_;
    glGenVertexArrays(1, &fresh->vao);
    glGenBuffers(1, &fresh->vbo);
    glGenBuffers(1, &fresh->ebo);
    md = fresh.get();
    mesh.gpu().reset(std::move(fresh));
  }
  // The attribute pointers and the index buffer binding below are recorded in the bound vertex
  // array, so this comes before both uploads.
  if (cache_.vao != md->vao) {
    glBindVertexArray(md->vao);
    cache_.vao = md->vao;
    ++stats.meshBinds;
  }
  const GLenum usage = mesh.isDynamic() ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
  bool checkIndices = false;
  if (md->vertexVersion != mesh.vertexVersion()) {
    const std::size_t n = static_cast<std::size_t>(mesh.vertexCount());
    // Attributes lie in the buffer one block after another. Four vertices with colours and one
    // two-component UV channel take 48 + 16 + 32 = 96 bytes, with the blocks at 0, 48 and 64.
    std::size_t size = n * sizeof(Vector3);
    const bool hasNormals = !mesh.normals().empty();
    const bool hasColors = !mesh.colors32().empty();
    if (hasNormals) size += n * sizeof(Vector3);
    if (hasColors) size += n * sizeof(Color32);
    for (int c = 0; c < Mesh::kUVChannels; ++c) size += static_cast<std::size_t>(mesh.uvDimension(c)) * sizeof(float) * n;
    glBindBuffer(GL_ARRAY_BUFFER, md->vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(size), nullptr, usage);
    std::size_t offset = 0;
    // Appends one block and returns its byte offset in the pointer form glVertexAttribPointer
    // takes. Each block put here must have been counted in size, or it would not fit.
    auto put = [&](const void* src, std::size_t bytes) {
      glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(bytes), src);
      const std::size_t at = offset;
      offset += bytes;
      return reinterpret_cast<const void*>(at);
    };
    // The pointer call takes its data from the buffer bound to GL_ARRAY_BUFFER. Stride 0 means the
    // values are tightly packed.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, put(mesh.vertices().data(), n * sizeof(Vector3)));
    glEnableVertexAttribArray(0);
    if (hasNormals) {
      glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 0, put(mesh.normals().data(), n * sizeof(Vector3)));
      glEnableVertexAttribArray(1);
    } else {
      // The vertex array remembers slots enabled by an earlier upload. A mesh that lost its
      // normals must disable the slot to read the constant set in the constructor.
      glDisableVertexAttribArray(1);
    }
    if (hasColors) {
      // GL_TRUE maps bytes from 0 to 255 onto 0 to 1.
      glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, put(mesh.colors32().data(), n * sizeof(Color32)));
      glEnableVertexAttribArray(2);
    } else {
      glDisableVertexAttribArray(2);
    }
    std::vector<float> packed;
    for (int c = 0; c < Mesh::kUVChannels; ++c) {
      const GLuint loc = static_cast<GLuint>(3 + c);
      const int dim = mesh.uvDimension(c);
      if (dim == 0) {
        glDisableVertexAttribArray(loc);
        continue;
      }
      const auto& uv = mesh.uvData(c);
      const void* at;
      if (dim == 4) {
        at = put(uv.data(), n * sizeof(Vector4));
      } else {
        // UV data is held as Vector4 values; here only x and y are sent, 8 bytes per vertex.
        // glBufferSubData copies at once, so the next channel can reuse the vector.
        packed.resize(n * 2);
        for (std::size_t i = 0; i < n; ++i) {
          packed[i * 2] = uv[i].x;
          packed[i * 2 + 1] = uv[i].y;
        }
        at = put(packed.data(), n * 2 * sizeof(float));
      }
      glVertexAttribPointer(loc, dim, GL_FLOAT, GL_FALSE, 0, at);
      glEnableVertexAttribArray(loc);
    }
    md->vertexVersion = mesh.vertexVersion();
    md->vertexCount = mesh.vertexCount();
    checkIndices = true;
  }
  if (md->indexVersion != mesh.indexVersion()) {
    const std::uint32_t total = mesh.indexCount();
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, md->ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(total * sizeof(std::uint32_t)), nullptr, usage);
    // An empty sub-mesh keeps 0 here; Draw returns before the index check for those.
    md->maxIndex.assign(static_cast<std::size_t>(mesh.subMeshCount()), 0);
    std::uint32_t start = 0;
    for (int s = 0; s < mesh.subMeshCount(); ++s) {
      const auto& sub = mesh.GetIndices(s);
      if (!sub.empty()) {
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLintptr>(start * sizeof(std::uint32_t)),
                        static_cast<GLsizeiptr>(sub.size() * sizeof(std::uint32_t)), sub.data());
        md->maxIndex[static_cast<std::size_t>(s)] = *std::max_element(sub.begin(), sub.end());
      }
      // Counted in indices, not bytes. After a sub-mesh of 36 indices the next begins at index 36,
      // byte 144. The order must match subMeshIndexStart, which the draw call uses.
      start += static_cast<std::uint32_t>(sub.size());
    }
    md->indexVersion = mesh.indexVersion();
    checkIndices = true;
  }
  // New data may fail in a new way, so the error may be logged once more after each upload.
  if (checkIndices) md->badLogged = false;
  // With 4 vertices the highest usable index is 3; a 4 stops the draw.
  if (md->maxIndex[static_cast<std::size_t>(cmd.subMesh)] >= static_cast<std::uint32_t>(md->vertexCount)) {
    // The vertices shrank below what the triangles use; drawing would read outside the buffer.
    if (!md->badLogged) {
      Log::Error("GL: mesh '" + mesh.name() + "' has triangles that index missing vertices; not drawn");
      md->badLogged = true;
    }
    return;
  }

  ApplyState(shader->state());
  if (cache_.program != p->program) {
    glUseProgram(p->program);
    cache_.program = p->program;
    ++stats.programChanges;
  }
  // Several materials can share a program, so its uniforms are rewritten when another material, a
  // newer version of the same one or changed globals come along.
  if (p->lastMaterial != mat.GetInstanceID() || p->lastMaterialVersion != mat.version() ||
      p->lastGlobals != Shader::globalsVersion()) {
    ApplyMaterial(*p, mat);
    p->lastMaterial = mat.GetInstanceID();
    p->lastMaterialVersion = mat.version();
    p->lastGlobals = Shader::globalsVersion();
  }
  // Resolve (and upload) every texture before binding any: an upload uses unit 0.
  std::array<unsigned, 16> names{};
  // At most 16 units are resolved and bound. This happens on every draw, even with an unchanged
  // material, so new texture contents are picked up.
  const std::size_t units = std::min(p->unitTextures.size(), names.size());
  for (std::size_t unit = 0; unit < units; ++unit) names[unit] = TextureName(p->unitTextures[unit], p->unitDefaults[unit]);
  for (std::size_t unit = 0; unit < units; ++unit) BindTexture(static_cast<int>(unit), names[unit]);
  const ViewParams& view = *cmd.view;
  // The serial has to change whenever a view value does, since an equal one leaves the old
  // uniforms in place.
  if (p->lastView != view.serial) {
    if (p->matrixV >= 0) glUniformMatrix4fv(p->matrixV, 1, GL_FALSE, view.view.data());
    if (p->matrixP >= 0) glUniformMatrix4fv(p->matrixP, 1, GL_FALSE, view.projection.data());
    if (p->matrixVP >= 0) glUniformMatrix4fv(p->matrixVP, 1, GL_FALSE, view.viewProjection.data());
    if (p->cameraPos >= 0) glUniform3f(p->cameraPos, view.cameraPosition.x, view.cameraPosition.y, view.cameraPosition.z);
    if (p->screenParams >= 0) {
      const float w = static_cast<float>(std::max(view.targetWidth, 1)), h = static_cast<float>(std::max(view.targetHeight, 1));
      // For a target of 800 by 600 this is 800, 600, 1.00125 and about 1.00167.
      glUniform4f(p->screenParams, w, h, 1.0f + 1.0f / w, 1.0f + 1.0f / h);
    }
    // At 10 seconds the shader gets 0.5, 10, 20 and 30.
    if (p->time >= 0) glUniform4f(p->time, view.time / 20.0f, view.time, view.time * 2.0f, view.time * 3.0f);
    p->lastView = view.serial;
  }
  if (p->objectToWorld >= 0) glUniformMatrix4fv(p->objectToWorld, 1, GL_FALSE, cmd.model.data());
  if (p->mvp >= 0) {
    // The model matrix stands on the right, so it is applied to a vertex first.
    const Matrix4x4 mvp = view.viewProjection * cmd.model;
    glUniformMatrix4fv(p->mvp, 1, GL_FALSE, mvp.data());
  }
  const std::uint32_t start = mesh.subMeshIndexStart(cmd.subMesh);
  // The last argument is a byte offset into the bound index buffer: index 36 becomes 144.
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT,
                 reinterpret_cast<const void*>(static_cast<std::uintptr_t>(start) * sizeof(std::uint32_t)));
  if (!target_) screenHasFrame_ = true;
  ++stats.drawCalls;
  stats.triangles += static_cast<int>(indices.size() / 3);
}

void GLDevice::EndFrame() {
  if (display_.hasWindow()) {
    // The copy needs different framebuffers for reading and drawing, which BindFramebuffer cannot
    // set, so GL is called directly.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, screenFbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // If the window's size differs from the buffer's, the picture is stretched to fit.
    glBlitFramebuffer(0, 0, screenWidth_, screenHeight_, 0, 0, display_.width(), display_.height(), GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    // Joins both bindings again and brings the cache back in line with GL.
    glBindFramebuffer(GL_FRAMEBUFFER, screenFbo_);
    cache_.framebuffer = screenFbo_;
    display_.Swap();
  } else {
    // Without a window there is nothing to present; the flush only makes sure the queued commands
    // get started.
    glFlush();
  }
}

// Copies a rectangle as RGBA bytes, lowest row first, from the screen buffer or from source. The
// result has the full requested size, with zeros where it lies outside the image. It returns false
// and leaves rgba untouched for an empty size, an invalid source or no overlap.
bool GLDevice::ReadPixels(RenderTexture* source, int x, int y, int width, int height, std::vector<std::uint8_t>& rgba) {
  if (width <= 0 || height <= 0) return false;
  GLuint fbo = screenFbo_;
  int sw = screenWidth_, sh = screenHeight_;
  if (source) {
    if (!source->Texture::isValid()) return false;
    EnsureRenderTarget(*source, &fbo);
    sw = source->width();
    sh = source->height();
  }
  const int x0 = std::max(x, 0), y0 = std::max(y, 0);
  const int x1 = std::min(x + width, sw), y1 = std::min(y + height, sh);
  if (x1 <= x0 || y1 <= y0) return false;
  rgba.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
  const unsigned saved = cache_.framebuffer;
  BindFramebuffer(fbo);
  // The clipped part can be narrower than the result, so GL is told to advance by a full row of
  // the result each time.
  glPixelStorei(GL_PACK_ROW_LENGTH, width);
  // Skips the clipped margin: with x = -2 and width 4, x0 is 0 and each row starts 2 pixels, or 8
  // bytes, in.
  std::uint8_t* dst = rgba.data() + (static_cast<std::size_t>(y0 - y) * width + (x0 - x)) * 4;
  glReadPixels(x0, y0, x1 - x0, y1 - y0, GL_RGBA, GL_UNSIGNED_BYTE, dst);
  // Back to GL's default, in which the row length follows the width being read.
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  BindFramebuffer(saved == ~0u ? screenFbo_ : saved);
  return true;
}

}  // namespace Engine
