/*
 * Turns a graphic's local vertices into the mesh its canvas draws, and decides whether pointers
 * may hit it. A dirty flag makes Rebuild refill the vertices and raise the geometry version;
 * PrepareDraw then compares that version, the tint, alpha and clip with those of the last mesh and
 * refills it only on a difference. Tint and group alpha are baked into vertex colours, so graphics
 * can share material variants. A cross-fade changes only the tint, which refills the mesh without
 * running OnPopulateMesh again.
 */
#include "engine/ui/Graphic.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CanvasRaycastFilter.h"
#include "engine/ui/RectTransform.h"

namespace Engine {
namespace {

// Materials with a given main texture, shared by every graphic that draws the same base
// material with the same texture (so they can be batched).
struct Variant {
    // Weak references let VariantFor tell whether the objects behind a key still live, which the
    // raw pointers in the key cannot show.
    std::weak_ptr<Material> base;
    std::weak_ptr<Texture> texture;
    std::shared_ptr<Material> material;
    // Version of the base when its properties were last copied into the variant.
    std::uint64_t baseVersion = 0;
};

std::map<std::pair<const Material*, const Texture*>, Variant>& Variants() {
    static std::map<std::pair<const Material*, const Texture*>, Variant> v;
    return v;
}

std::shared_ptr<Material> VariantFor(const std::shared_ptr<Material>& base, const std::shared_ptr<Texture>& tex) {
    if (!base) return nullptr;
    if (base->mainTexture() == tex) return base;
    auto& vars = Variants();
    // Dead entries are swept only once the table is large, so ordinary lookups stay cheap. Live
    // entries are kept, so 512 is a threshold for sweeping and not a cap.
    if (vars.size() > 512) {
        for (auto it = vars.begin(); it != vars.end();) {
            if (it->second.base.expired() || it->second.texture.expired()) it = vars.erase(it);
            else ++it;
        }
    }
    // An address can be reused after its object is freed, so a found entry is trusted only if its
    // weak references still lock to these same objects. A null texture works as a key too, since
    // an empty reference locks to null.
    const auto key = std::make_pair(base.get(), tex.get());
    Variant& v = vars[key];
    auto liveBase = v.base.lock();
    auto liveTex = v.texture.lock();
    if (!v.material || liveBase != base || liveTex != tex) {
        v.base = base;
        v.texture = tex;
        v.material = std::make_shared<Material>(*base);
        v.material->SetMainTexture(tex);
        v.baseVersion = base->version();
    } else if (v.baseVersion != base->version()) {
        // The existing variant is refreshed in place, so holders of its pointer see the base's
        // changes. The texture is set after the property copy so that the copy cannot replace it.
        v.material->SetShader(base->shader());
        v.material->CopyPropertiesFromMaterial(*base);
        v.material->SetRenderQueue(base->renderQueue());
        v.material->SetMainTexture(tex);
        v.baseVersion = base->version();
    }
    return v.material;
}

// Multiplies each channel by a factor limited to 0..1, so a tint can darken but not brighten.
// Alpha 255 with tint alpha 0.5 and group alpha 0.5 becomes 63.75, rounded to 64.
Color32 Tinted(const Color32& c, const Color& tint, float alpha) {
    auto ch = [](std::uint8_t v, float f) {
        const float r = static_cast<float>(v) * std::clamp(f, 0.0f, 1.0f);
        return static_cast<std::uint8_t>(std::lround(std::clamp(r, 0.0f, 255.0f)));
    };
    return Color32(ch(c.r, tint.r), ch(c.g, tint.g), ch(c.b, tint.b), ch(c.a, tint.a * alpha));
}

UIVertex LerpVertex(const UIVertex& a, const UIVertex& b, float t) {
    UIVertex v;
    v.position = Vector3::LerpUnclamped(a.position, b.position, t);
    // Normal and tangent are taken from the first vertex; position, colour and texture coordinates
    // are interpolated.
    v.normal = a.normal;
    v.tangent = a.tangent;
    auto lc = [t](std::uint8_t x, std::uint8_t y) {
        return static_cast<std::uint8_t>(std::lround(static_cast<float>(x) + (static_cast<float>(y) - static_cast<float>(x)) * t));
    };
    v.color = Color32(lc(a.color.r, b.color.r), lc(a.color.g, b.color.g), lc(a.color.b, b.color.b), lc(a.color.a, b.color.a));
    v.uv0 = Vector4::LerpUnclamped(a.uv0, b.uv0, t);
    v.uv1 = Vector4::LerpUnclamped(a.uv1, b.uv1, t);
    v.uv2 = Vector4::LerpUnclamped(a.uv2, b.uv2, t);
    v.uv3 = Vector4::LerpUnclamped(a.uv3, b.uv3, t);
    return v;
}

// Clips a convex polygon against one edge: keep points with sign * (coord - limit) <= 0.
void ClipEdge(std::vector<UIVertex>& poly, int axis, float limit, float sign) {
    std::vector<UIVertex> out;
    out.reserve(poly.size() + 2);
    const std::size_t n = poly.size();
    for (std::size_t i = 0; i < n; ++i) {
        const UIVertex& a = poly[i];
        const UIVertex& b = poly[(i + 1) % n];
        // Signed distance from the edge, positive on the side to be cut. A sign of -1 keeps
        // coordinates at or above the limit, +1 those at or below it.
        const float da = sign * ((axis == 0 ? a.position.x : a.position.y) - limit);
        const float db = sign * ((axis == 0 ? b.position.x : b.position.y) - limit);
        if (da <= 0.0f) out.push_back(a);
        // Strict comparisons keep a point lying exactly on the edge from being added twice. With
        // limit 10 and sign 1, x from 6 to 14 gives distances -4 and 4, so t is 0.5 and the new
        // point lies at 10.
        if ((da < 0.0f && db > 0.0f) || (da > 0.0f && db < 0.0f)) out.push_back(LerpVertex(a, b, da / (da - db)));
    }
    poly.swap(out);
}

}  // namespace

bool Graphic::Key::operator==(const Key& o) const {
    return geometry == o.geometry && transform == o.transform && alpha == o.alpha && tint.r == o.tint.r &&
           tint.g == o.tint.g && tint.b == o.tint.b && tint.a == o.tint.a && clipped == o.clipped && clip == o.clip &&
           canvas == o.canvas;
}

Graphic::Graphic() = default;

// Only the settings are copied. The clone starts with its own empty mesh, no cross-fade and no
// subscription, because the source's rectangle callback captures the source's own pointer.
Graphic::Graphic(const Graphic& other)
    : Behaviour(other), color_(other.color_), raycastTarget_(other.raycastTarget_), material_(other.material_) {}

Graphic::~Graphic() = default;

void Graphic::SetColor(const Color& c) {
    if (color_.r == c.r && color_.g == c.g && color_.b == c.b && color_.a == c.a) return;
    color_ = c;
    SetVerticesDirty();
}

std::shared_ptr<Material> Graphic::defaultMaterial() const {
    static std::shared_ptr<Material> m = Material::Create("Engine/UI");
    return m;
}

std::shared_ptr<Material> Graphic::material() const { return material_ ? material_ : defaultMaterial(); }

void Graphic::SetMaterial(std::shared_ptr<Material> m) {
    material_ = std::move(m);
    SetMaterialDirty();
}

std::shared_ptr<Texture> Graphic::mainTexture() const {
    const std::shared_ptr<Material> m = material();
    if (m) {
        if (auto t = m->mainTexture()) return t;
    }
    return Texture2D::whiteTexture();
}

// A material that already has the wanted texture is returned itself; one without a texture gets a
// shared variant using white, unless a subclass supplies another texture.
std::shared_ptr<Material> Graphic::materialForRendering() const { return VariantFor(material(), mainTexture()); }

RectTransform* Graphic::rectTransform() const { return dynamic_cast<RectTransform*>(transform()); }

Canvas* Graphic::canvas() const {
    // A missing canvas is not remembered: while none is found, each call searches the ancestors
    // again. A destroyed canvas also triggers a new search.
    if (!canvasKnown_ || !canvas_.Get()) {
        canvas_ = GetComponentInParent<Canvas>();
        canvasKnown_ = true;
    }
    return canvas_.Get();
}

Rect Graphic::GetPixelAdjustedRect() const {
    const RectTransform* rt = rectTransform();
    return rt ? rt->rect() : Rect();
}

void Graphic::SetVerticesDirty() { verticesDirty_ = true; }
void Graphic::SetMaterialDirty() {}
void Graphic::SetLayoutDirty() {}
void Graphic::SetAllDirty() {
    SetVerticesDirty();
    SetMaterialDirty();
    SetLayoutDirty();
}

void Graphic::Subscribe() {
    RectTransform* rt = rectTransform();
    // Repeated calls are harmless while the rect transform stays the same; if it was replaced, the
    // old subscription is removed before the new one is made.
    if (!rt || subscribed_.Get() == rt) return;
    Unsubscribe();
    subscribed_ = rt;
    rectHandle_ = rt->rectChanged().Add(this, [this] { OnRectTransformDimensionsChange(); });
}

// Clears the reference and handle, so OnDisable followed by OnDestroy removes the callback just
// once.
void Graphic::Unsubscribe() {
    if (RectTransform* rt = subscribed_.Get()) rt->rectChanged().Remove(rectHandle_);
    subscribed_ = nullptr;
    rectHandle_ = 0;
}

void Graphic::OnEnable() {
    canvasKnown_ = false;
    Subscribe();
    // Rectangle changes went unheard while the graphic was unsubscribed, so the vertices must be
    // rebuilt on enabling.
    SetAllDirty();
}

void Graphic::OnDisable() {
    Unsubscribe();
    depth_ = -1;
}

void Graphic::OnDestroy() { Unsubscribe(); }

void Graphic::OnTransformParentChanged() {
    // The cached canvas is dropped before the hook runs, so an override that calls canvas() finds
    // the new one.
    canvasKnown_ = false;
    SetVerticesDirty();
    OnCanvasHierarchyChanged();
}

void Graphic::CrossFadeColor(const Color& target, float duration, bool ignoreTimeScale, bool useAlpha, bool useRGB) {
    if (!useRGB && !useAlpha) return;
    Color to = tint_;
    if (useRGB) {
        to.r = target.r;
        to.g = target.g;
        to.b = target.b;
    }
    if (useAlpha) to.a = target.a;
    // The fade starts from the tint shown now, so interrupting another fade causes no jump.
    // Channels not selected have their current value as target and therefore hold still, even if
    // the earlier fade was moving them.
    tintFrom_ = tint_;
    tintTo_ = to;
    tintTime_ = 0.0f;
    tintDuration_ = std::max(duration, 0.0f);
    tintUnscaled_ = ignoreTimeScale;
    if (tintDuration_ <= 0.0f) tint_ = to;
}

void Graphic::CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale) {
    // The white RGB is only a filler, since useRGB is false.
    CrossFadeColor(Color(1, 1, 1, alpha), duration, ignoreTimeScale, true, false);
}

void Graphic::StepCrossFade(float scaledDt, float unscaledDt) {
    if (tint_.r == tintTo_.r && tint_.g == tintTo_.g && tint_.b == tintTo_.b && tint_.a == tintTo_.a) return;
    tintTime_ += tintUnscaled_ ? unscaledDt : scaledDt;
    const float t = tintDuration_ > 0.0f ? std::clamp(tintTime_ / tintDuration_, 0.0f, 1.0f) : 1.0f;
    // Interpolates from the stored start and not from the current tint, which keeps the fade
    // linear: 0.1 s into a 0.5 s fade gives t = 0.2.
    tint_ = Color::Lerp(tintFrom_, tintTo_, t);
}

// Walks from this object to the root and fails at the first filter that refuses. The graphic's own
// rectangle is not tested here.
bool Graphic::Raycast(const Vector2& screenPoint, Camera* eventCamera) const {
    if (!isActiveAndEnabled()) return false;
    bool ignoreParentGroups = false;
    for (Transform* t = transform(); t;) {
        bool keepGoing = true;
        GameObject* go = t->gameObject();
        for (std::size_t i = 0; i < go->componentCount(); ++i) {
            Component* c = go->componentAt(i);
            // An overriding canvas ends the climb, but only after the remaining components on its
            // object have been asked.
            if (auto* cv = dynamic_cast<Canvas*>(c); cv && cv->overrideSorting()) keepGoing = false;
            auto* filter = dynamic_cast<ICanvasRaycastFilter*>(c);
            if (!filter) continue;
            if (auto* group = dynamic_cast<CanvasGroup*>(c)) {
                if (!group->enabled()) continue;
                if (ignoreParentGroups) continue;
                // The group that sets this flag is still asked itself; groups met later in the
                // walk are skipped, while other kinds of filter still count.
                if (group->ignoreParentGroups()) ignoreParentGroups = true;
                if (!filter->IsRaycastLocationValid(screenPoint, eventCamera)) return false;
                continue;
            }
            if (auto* b = dynamic_cast<Behaviour*>(c); b && !b->isActiveAndEnabled()) continue;
            if (!filter->IsRaycastLocationValid(screenPoint, eventCamera)) return false;
        }
        t = keepGoing ? t->parent() : nullptr;
    }
    return true;
}

void Graphic::OnPopulateMesh(VertexHelper& vh) {
    const Rect r = GetPixelAdjustedRect();
    // The colour is stored in the vertices, which is why SetColor has to mark them dirty.
    const Color32 c(color_);
    vh.Clear();
    vh.AddVert(Vector3(r.xMin(), r.yMin(), 0.0f), c, Vector2(0, 0));
    vh.AddVert(Vector3(r.xMin(), r.yMax(), 0.0f), c, Vector2(0, 1));
    vh.AddVert(Vector3(r.xMax(), r.yMax(), 0.0f), c, Vector2(1, 1));
    vh.AddVert(Vector3(r.xMax(), r.yMin(), 0.0f), c, Vector2(1, 0));
    // Corners run bottom left, top left, top right, bottom right, and the two triangles share the
    // diagonal from 0 to 2.
    vh.AddTriangle(0, 1, 2);
    vh.AddTriangle(2, 3, 0);
}

void Graphic::Rebuild() {
    if (!verticesDirty_) return;
    // Cleared before the call, so an OnPopulateMesh that marks the vertices dirty again gets
    // another run on the next Rebuild.
    verticesDirty_ = false;
    vh_.Clear();
    try {
        OnPopulateMesh(vh_);
    } catch (const std::exception& e) {
        Log::Exception(e);
        // Half-filled geometry is dropped. The version still rises below, so the old mesh is
        // replaced by an empty one, and the failing code is not run again until something marks
        // the vertices dirty.
        vh_.Clear();
    }
    ++geometryVersion_;
    onRebuilt_.Raise();
}

bool Graphic::PrepareDraw(float groupAlpha, const Rect* clip, const Canvas* drawCanvas) {
    // Must come before the key is built, because it may raise the geometry version that the key
    // records.
    Rebuild();
    Key key;
    key.geometry = geometryVersion_;
    key.alpha = groupAlpha;
    key.tint = tint_;
    key.clipped = clip != nullptr;
    key.canvas = drawCanvas;
    if (clip) {
        key.clip = *clip;
        // Clipped vertices are baked into canvas space, so the versions of both transforms enter
        // the key. Unclipped vertices stay local and leave this field at 0, so a move alone does
        // not refill the mesh.
        key.transform = transform()->version() * 31u + (drawCanvas ? drawCanvas->transform()->version() : 0u);
    }
    if (mesh_ && key == key_) return hasGeometry_;
    key_ = key;
    if (!mesh_) {
        mesh_ = Mesh::Create("ui:" + name());
        mesh_->MarkDynamic();
    }
    inCanvasSpace_ = clip != nullptr;

    const std::vector<UIVertex>& src = vh_.vertices();
    const std::vector<int>& idx = vh_.indices();
    std::vector<UIVertex> verts;
    std::vector<int> tris;
    const int n = static_cast<int>(src.size());
    if (!clip) {
        verts = src;
        // A trailing incomplete triple is ignored, and a triangle with an index outside the
        // vertices is dropped without losing the rest.
        for (std::size_t i = 0; i + 2 < idx.size(); i += 3) {
            const int a = idx[i], b = idx[i + 1], c = idx[i + 2];
            if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) continue;
            tris.insert(tris.end(), {a, b, c});
        }
    } else {
        // Applied right to left: from the graphic's space to the world, then into the canvas's
        // space, where the clip rectangle is given.
        const Matrix4x4 toCanvas = drawCanvas->transform()->worldToLocalMatrix() * transform()->localToWorldMatrix();
        std::vector<UIVertex> moved = src;
        for (UIVertex& v : moved) v.position = toCanvas.MultiplyPoint3x4(v.position);
        // Triangles wholly inside pass unchanged; the others are cut at the rectangle.
        std::vector<int> remap(moved.size(), -1);
        std::vector<UIVertex> poly;
        for (std::size_t i = 0; i + 2 < idx.size(); i += 3) {
            const int t[3] = {idx[i], idx[i + 1], idx[i + 2]};
            if (t[0] < 0 || t[1] < 0 || t[2] < 0 || t[0] >= n || t[1] >= n || t[2] >= n) continue;
            bool inside = true, outside = false;
            float mnx = 1e30f, mny = 1e30f, mxx = -1e30f, mxy = -1e30f;
            for (int k : t) {
                const Vector3& p = moved[static_cast<std::size_t>(k)].position;
                mnx = std::min(mnx, p.x);
                mny = std::min(mny, p.y);
                mxx = std::max(mxx, p.x);
                mxy = std::max(mxy, p.y);
            }
            inside = mnx >= clip->xMin() && mxx <= clip->xMax() && mny >= clip->yMin() && mxy <= clip->yMax();
            // Compares bounding boxes only, so a triangle passing diagonally by a corner can get
            // through; the cuts below then leave fewer than three points. Merely touching an edge
            // counts as outside.
            outside = mxx <= clip->xMin() || mnx >= clip->xMax() || mxy <= clip->yMin() || mny >= clip->yMax();
            if (outside) continue;
            if (inside) {
                for (int k : t) {
                    // Maps a source vertex to its output index so whole triangles keep sharing
                    // vertices: an uncut quad yields four, not six.
                    int& m = remap[static_cast<std::size_t>(k)];
                    if (m < 0) {
                        m = static_cast<int>(verts.size());
                        verts.push_back(moved[static_cast<std::size_t>(k)]);
                    }
                    tris.push_back(m);
                }
                continue;
            }
            poly = {moved[static_cast<std::size_t>(t[0])], moved[static_cast<std::size_t>(t[1])], moved[static_cast<std::size_t>(t[2])]};
            // Each cut works on the result of the one before and can add at most one point to a
            // convex polygon, so a triangle ends with seven at most.
            ClipEdge(poly, 0, clip->xMin(), -1.0f);
            if (poly.size() >= 3) ClipEdge(poly, 0, clip->xMax(), 1.0f);
            if (poly.size() >= 3) ClipEdge(poly, 1, clip->yMin(), -1.0f);
            if (poly.size() >= 3) ClipEdge(poly, 1, clip->yMax(), 1.0f);
            if (poly.size() < 3) continue;
            const int base = static_cast<int>(verts.size());
            verts.insert(verts.end(), poly.begin(), poly.end());
            // The cut polygon is convex, so a fan from its first point covers it: five points give
            // (0,1,2), (0,2,3) and (0,3,4), each offset by base.
            for (std::size_t k = 1; k + 1 < poly.size(); ++k)
                tris.insert(tris.end(), {base, base + static_cast<int>(k), base + static_cast<int>(k) + 1});
        }
    }
    // Only the copies are tinted. The populated vertices keep their own colours, so successive
    // fade steps do not multiply together.
    for (UIVertex& v : verts) v.color = Tinted(v.color, tint_, groupAlpha);

    VertexHelper out;
    for (const UIVertex& v : verts) out.AddVert(v);
    for (std::size_t i = 0; i + 2 < tris.size(); i += 3) out.AddTriangle(tris[i], tris[i + 1], tris[i + 2]);
    out.FillMesh(*mesh_);
    // Triangles decide this, not vertices, since vertices can remain when their triangles were
    // dropped. The result is stored for later calls that match the key.
    hasGeometry_ = !tris.empty();
    return hasGeometry_;
}

}  // namespace Engine
