/*
 * Generates the meshes of an opening and closing book from a few progress values. Setup prepares
 * instance materials, meshes and colliders once, and Update calls Rebuild, which returns early
 * while nothing has changed. CoverPass must run first, because it folds the boards and leaves the
 * hinge and edge points from which PagesPass grows its page curves. Those curves in turn feed the
 * colliders and the book centre. The book lies in the XY plane with its pages toward negative z,
 * and progress runs from -1 to 1, with 0 lying open and both ends closed.
 */
#include "flipbook/Cover.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/Log.h"
#include "engine/math/Mathf.h"

namespace FlipBook {

using Engine::Mathf;
using Engine::Vector2;
using Engine::Vector3;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Rotation of (x, z) about (cx, cz) by the angle whose cosine and sine are c and s; y is kept.
void RotateXZ(Vector3& p, float cx, float cz, float c, float s) {
    const float dx = p.x - cx;
    const float dz = p.z - cz;
    p.x = cx + c * dx - s * dz;
    p.z = cz + s * dx + c * dz;
}

// Offsets of the ten triangles of one board face, relative to its first vertex.
constexpr int kFaceTriangles[30] = {4, 7, 5, 7, 6, 5, 0, 4, 1, 1, 4, 5, 5, 2, 1,
                                    5, 6, 2, 7, 2, 6, 7, 3, 2, 0, 3, 4, 4, 3, 7};

// Offsets of the twelve spine triangles between ring b and ring b + 8.
constexpr int kSpineTriangles[36] = {0, 8, 2, 2, 8, 10, 2, 10, 3, 3, 10, 11, 3, 11, 4, 4, 11, 12,
                                     1, 7, 9, 9, 7, 15, 7, 6, 15, 6, 14, 15, 6, 5, 14, 5, 13, 14};

// A curve of 21 points walked from s with direction a, turning toward target t at every step.
void WalkCurve(std::array<Vector3, Cover::kCurvePoints>& out, const Vector3& s, float a, const Vector3& t) {
    // Each step has the same length, so a page keeps its width however strongly it bends. The
    // target only steers: the curve need not end on it.
    out[0] = s;
    Vector3 p = s;
    for (int k = 0; k < Cover::COLUMNS; ++k) {
        p += Vector3(std::cos(a), 0.0f, std::sin(a)) * (Cover::PAGE_WIDTH / Cover::COLUMNS);
        out[k + 1] = p;
        float tau = std::atan2(t.z - p.z, t.x - p.x);
        // Keeps the target direction on the same side of -pi as the walk.
        if (tau > 0.1f) tau -= 2.0f * kPi;
        // Turns 40 percent of the remaining angle per step, so the bend is strongest near the
        // spine and flattens toward the outer edge.
        a -= 0.4f * (a - tau);
    }
}

template <std::size_t N>
std::span<const Vector3> Span(const std::array<Vector3, N>& a) { return {a.data(), a.size()}; }

}  // namespace

// Meshes, instance materials and the setup state are left out of the list, so they are
// default-initialised and a clone runs Setup to make its own instead of writing into the
// original's.
Cover::Cover(const Cover& other)
    : Behaviour(other),
      progress(other.progress),
      bookProgress(other.bookProgress),
      pagesProgress(other.pagesProgress),
      flipSide(other.flipSide),
      flipAngle(other.flipAngle),
      coverMaterials(other.coverMaterials),
      pagesMaterials(other.pagesMaterials),
      flippingPageMaterials(other.flippingPageMaterials),
      coverShadow(other.coverShadow),
      shadow(other.shadow),
      coverGo(other.coverGo),
      leftPageGo(other.leftPageGo),
      rightPageGo(other.rightPageGo),
      pagesGo(other.pagesGo),
      flippingPageGo(other.flippingPageGo) {}

Cover::~Cover() = default;

// The copied refs still name the original's objects. They have to be remapped before Setup, which
// adds components and assigns meshes to whatever they point at.
void Cover::RemapReferences(const Engine::CloneMap& map) {
    map.Remap(coverShadow);
    map.Remap(shadow);
    map.Remap(coverGo);
    map.Remap(leftPageGo);
    map.Remap(rightPageGo);
    map.Remap(pagesGo);
    map.Remap(flippingPageGo);
}

void Cover::Awake() { Setup(); }

void Cover::Update() { Rebuild(); }

void Cover::Setup() {
    // Both Awake and Rebuild call this, so the flag lets whichever comes first do the work and
    // turns the other call into a no-op.
    if (setUp_) return;
    setUp_ = true;

    // Own copies, so that retexturing an instance never touches a template.
    auto copyAll = [](const auto& templates, auto& instances) {
        // An empty template slot stays empty, which keeps the slot numbers aligned with the
        // template's.
        for (std::size_t i = 0; i < templates.size(); ++i)
            instances[i] = templates[i] ? std::make_shared<Engine::Material>(*templates[i]) : nullptr;
    };
    copyAll(coverMaterials, coverMaterialsInstance);
    copyAll(pagesMaterials, pagesMaterialsInstance);
    copyAll(flippingPageMaterials, flippingPageMaterialsInstance);

    auto rendererOn = [](Engine::GameObject* go) {
        auto* r = go->GetComponent<Engine::MeshRenderer>();
        return r ? r : go->AddComponent<Engine::MeshRenderer>();
    };
    auto filterOn = [](Engine::GameObject* go) {
        auto* f = go->GetComponent<Engine::MeshFilter>();
        if (!f) f = go->AddComponent<Engine::MeshFilter>();
        // Always a new mesh: a copied holder would otherwise share the original's.
        f->SetSharedMesh(Engine::Mesh::Create(go->name()));
        // Vertices are rewritten whenever the pose changes, so the mesh is marked for frequent
        // updates.
        f->sharedMesh()->MarkDynamic();
        return f->sharedMesh();
    };

    // Without a separate cover object the geometry goes on this component's own object, and the
    // ref is filled in to match.
    Engine::GameObject* holder = coverGo ? coverGo.Get() : gameObject();
    coverGo = holder;
    coverRenderer = rendererOn(holder);
    coverRenderer->SetSharedMaterials({coverMaterialsInstance.begin(), coverMaterialsInstance.end()});
    mesh = filterOn(holder);

    if (coverShadow)
        if (auto* r = coverShadow->gameObject()->GetComponent<Engine::Renderer>()) r->SetEnabled(true);

    if (pagesGo) {
        pagesRenderer = rendererOn(pagesGo.Get());
        pagesRenderer->SetSharedMaterials({pagesMaterialsInstance.begin(), pagesMaterialsInstance.end()});
        pagesMesh = filterOn(pagesGo.Get());
    } else {
        Engine::Log::Error("Cover: no pages object");
        // PagesPass writes to this mesh without a null test, so one is made even when there is no
        // object to show it.
        pagesMesh = Engine::Mesh::Create("pages");
    }
    if (flippingPageGo) {
        flippingPageRenderer = rendererOn(flippingPageGo.Get());
        flippingPageRenderer->SetSharedMaterials(
            {flippingPageMaterialsInstance.begin(), flippingPageMaterialsInstance.end()});
        flippingPageMesh = filterOn(flippingPageGo.Get());
    } else {
        Engine::Log::Error("Cover: no flipping page object");
        flippingPageMesh = Engine::Mesh::Create("flipping page");
    }
    if (shadow) {
        shadowRenderer = shadow->gameObject()->GetComponent<Engine::MeshRenderer>();
        // The shadow's material belongs to the book template, not to a scene.
        if (shadowRenderer && shadowRenderer->sharedMaterial()) shadowRenderer->sharedMaterial()->SetRenderQueue(2800);
    }

    // Each page has two meshes: one that ColliderPass keeps rebuilding and one that the collider
    // holds. The second is overwritten by copying, so a collider can keep its last shape while the
    // first moves on.
    leftPageMesh = Engine::Mesh::Create("left page collision");
    rightPageMesh = Engine::Mesh::Create("right page collision");
    leftColliderMesh = Engine::Mesh::Create("left page collider");
    rightColliderMesh = Engine::Mesh::Create("right page collider");
    auto colliderOn = [](Engine::GameObject* go, const std::shared_ptr<Engine::Mesh>& m) {
        auto* c = go->GetComponent<Engine::MeshCollider>();
        if (!c) c = go->AddComponent<Engine::MeshCollider>();
        c->SetConvex(true);
        // The page colliders act as triggers, so they report contacts and hits without pushing
        // bodies away.
        c->SetIsTrigger(true);
        c->SetSharedMesh(m);
        return c;
    };
    if (leftPageGo) leftPageCollider = colliderOn(leftPageGo.Get(), leftColliderMesh);
    if (rightPageGo) rightPageCollider = colliderOn(rightPageGo.Get(), rightColliderMesh);
}

void Cover::OnDestroy() {
    // Scene materials may sit in the instance slots; they are the scenes' to destroy. Dropping
    // every reference of ours leaves each material to whoever still owns it.
    coverMaterialsInstance.fill(nullptr);
    pagesMaterialsInstance.fill(nullptr);
    flippingPageMaterialsInstance.fill(nullptr);
    // Emptying the arrays alone would leave the materials listed on the renderers. Any of these
    // components may already be gone, hence the null tests.
    for (auto* r : {coverRenderer.Get(), pagesRenderer.Get(), flippingPageRenderer.Get()})
        if (r) r->SetSharedMaterials({});
    for (auto* c : {leftPageCollider.Get(), rightPageCollider.Get()})
        if (c) c->SetSharedMesh(nullptr);
    leftPageMesh.reset();
    rightPageMesh.reset();
    leftColliderMesh.reset();
    rightColliderMesh.reset();
}

// Copies the current page shape into the collider on request, without the limit on progress that
// ColliderPass applies. The shape is the one from the last ColliderPass that got past its own test
// on pagesProgress.
void Cover::UpdateLeftPageCollider() {
    if (!leftPageMesh) return;
    leftPageMesh->RecalculateBounds();
    if (leftPageCollider && leftColliderMesh) {
        *leftColliderMesh = *leftPageMesh;
        leftPageCollider->SetConvex(true);
    }
}

void Cover::UpdateRightPageCollider() {
    if (!rightPageMesh) return;
    rightPageMesh->RecalculateBounds();
    if (rightPageCollider && rightColliderMesh) {
        *rightColliderMesh = *rightPageMesh;
        rightPageCollider->SetConvex(true);
    }
}

// Brings the geometry up to date with the progress fields. The cover and the pages remember the
// progress they were built for separately, as the cover depends on progress alone while the pages
// also depend on bookProgress and pagesProgress.
void Cover::Rebuild() {
    if (!setUp_) Setup();
    if (progress != prevProgress || changed) CoverPass();

    // Setting activateFlippingPages does not get past this test by itself; it takes effect with
    // the next rebuild that one of these values causes.
    if (progress == prevCoverProgress && bookProgress == prevBookProgress && pagesProgress == prevPagesProgress &&
        !changed && !materialsChanged)
        return;

    PagesPass();
    FlippingPagePass();
    ColliderPass();
    ApplyMaterials();

    // Averages the inner and outer ends of both page surfaces. It is near x = 0 for an open book
    // read to the middle and moves to the side on which the book closes; CameraControl shifts the
    // rig by it.
    bookCenter = (leftPagePoints[0] + leftPagePoints[COLUMNS] + rightPagePoints[0] + rightPagePoints[COLUMNS]) * 0.25f;

    // Triangle lists are handed to the meshes on the first pass and later passes just replace
    // vertex data, so the memory can be released.
    if (pagesFirstTime) {
        pagesFirstTime = false;
        submeshes.clear();
        submeshes.shrink_to_fit();
        fuvs.clear();
        fuvs.shrink_to_fit();
    }
    changed = false;
}

// Folds one half of the cover over the other and bends the spine between them. The points left0 to
// right2 are left in their folded places for PagesPass.
void Cover::CoverPass() {
    progress = Mathf::Clamp(progress, -1.0f, 1.0f);
    prevProgress = progress;
    // Half of the fold angle, because a board is turned by it twice. Progress 1 gives 90 degrees
    // here and 180 degrees for the board.
    const float alpha = progress * kPi * 0.5f;
    const float c = std::cos(alpha);
    const float s = std::sin(alpha);

    if (coverShadow) {
        // The factor 1.09 with the clamp brings the shadow to its closed state early, at a
        // progress of about 0.74. By then it is half as wide and shifted 1.75 toward the side that
        // stays down.
        const float sigma = Mathf::Clamp(1.09f * s, -1.0f, 1.0f);
        coverShadow->SetLocalScale({Mathf::Lerp(1.0f, 0.5f, std::fabs(sigma)), 0.73f, 1.0f});
        coverShadow->SetLocalPosition({1.75f * sigma, 0.0f, 0.02f});
    }

    // Restored to the flat pose on every pass, since turn changes them in place and the fold would
    // otherwise add up from pass to pass.
    left0 = {-3.25f, 0.0f, -0.03f};
    left1 = {-0.25f, 0.0f, -0.03f};
    left2 = {-0.25f, 0.0f, -0.015f};
    right0 = {3.25f, 0.0f, -0.03f};
    right1 = {0.25f, 0.0f, -0.03f};
    right2 = {0.25f, 0.0f, -0.015f};

    if (firstTime) submeshes.clear();
    Vector3 spineBase{0.0f, 0.0f, 0.0f};

    const float rim = -COVER_THICKNESS * 0.5f;
    const float halfHeight = PAGE_HEIGHT * 0.5f * COVER_SCALE;  // 2.3625
    const float panelHalfHeight = 2.331f;
    int t = 0;
    // The outer faces come first, then the inner ones, each left before right. Their vertices
    // start at 0, 8, 16 and 24, and the spine follows at 32.
    for (int j = -1; j <= 1; j += 2) {
        const bool outside = j < 0;
        const float K = outside ? 0.0f : 1.0f;
        const float L = outside ? 1.0f : 0.0f;
        const float a = outside ? 0.01f : 0.99f;
        const float b = outside ? 0.99f : 0.01f;
        const float zf = outside ? 0.0f : -COVER_THICKNESS;
        for (int k = -1; k <= 1; k += 2, t += 8) {
            // The left board covers x from -3.4 to -0.25 and the right one from 0.25 to 3.4.
            const float x0 = k < 0 ? -3.65f : 0.0f;
            const float fj = static_cast<float>(j);
            Vector3* v = &verticesCover[t];
            Vector2* uv = &uvsCover[t];
            // The first four corners form the rim at half thickness. The next four form the face,
            // inset by 0.0315 on each side, which gives a bevelled edge. Because fj mirrors y, one
            // triangle list faces outward on one side of the board and inward on the other.
            v[0] = {x0 + 3.4f, fj * halfHeight, rim};
            v[1] = {x0 + 0.25f, fj * halfHeight, rim};
            v[2] = {x0 + 0.25f, -fj * halfHeight, rim};
            v[3] = {x0 + 3.4f, -fj * halfHeight, rim};
            v[4] = {x0 + 3.3685f, fj * panelHalfHeight, zf};
            v[5] = {x0 + 0.2815f, fj * panelHalfHeight, zf};
            v[6] = {x0 + 0.2815f, -fj * panelHalfHeight, zf};
            v[7] = {x0 + 3.3685f, -fj * panelHalfHeight, zf};
            uv[0] = {K, K};
            uv[1] = {L, K};
            uv[2] = {L, L};
            uv[3] = {K, L};
            uv[4] = {a, a};
            uv[5] = {b, a};
            uv[6] = {b, b};
            uv[7] = {a, b};

            // Positive progress folds the left board over the right one, negative progress the
            // right over the left; the other board stays flat.
            const bool turning = (k < 0 && progress > 0.0f) || (k > 0 && progress < 0.0f);
            if (turning) {
                const float fk = static_cast<float>(k);
                // The first pivot is the far hinge, which swings board and spine together. The
                // second is the board's own hinge after that swing. At progress 1, left0 goes from
                // (-3.25, -0.03) to (0.25, -3.53) and then to (3.25, -0.53), parallel to right0
                // with a gap of 0.5 for the pages.
                const float h1x = -0.25f * fk, h1z = -0.03f;
                const float h2x = -0.25f * fk + 0.5f * fk * c, h2z = 0.5f * fk * s - 0.03f;
                auto turn = [&](Vector3& p) {
                    RotateXZ(p, h1x, h1z, c, s);
                    RotateXZ(p, h2x, h2z, c, s);
                };
                for (int i = 0; i < 8; ++i) turn(v[i]);
                // Each board is visited twice, once per face, but its anchor points may be turned
                // just once or they would fold twice as far.
                if (outside) {
                    if (k < 0) {
                        turn(left0);
                        turn(left1);
                        turn(left2);
                    } else {
                        turn(right0);
                        turn(right1);
                        turn(right2);
                    }
                }
                // Halfway between the two hinges, which is where the spine's arc is centred
                // sideways.
                spineBase = {(h1x + h2x) * 0.5f, 0.0f, (h2z - 0.03f) * 0.5f};
            }

            if (firstTime) {
                std::vector<int> tris(std::begin(kFaceTriangles), std::end(kFaceTriangles));
                for (int& i : tris) i += t;
                submeshes.push_back(std::move(tris));
            }
        }
    }

    // Spine: six rings on an arc whose centre moves in as the book closes.
    const float openness = 1.0f - std::fabs(progress);
    // Squaring makes the arc tighten quickly at first: at progress 0.5 the radius is already three
    // quarters of the way to its minimum.
    const float rho = Mathf::Lerp(COVER_MIN_RAD, COVER_MAX_RAD, openness * openness);
    const Vector3 centre = spineBase + Vector3(std::cos(alpha - kPi * 0.5f), 0.0f, std::sin(alpha - kPi * 0.5f)) * rho;
    // Measured to the left anchor so that the arc meets it exactly. The right anchor mirrors it
    // about the line through the centre, so it is at the same distance.
    const float radius = Vector3::Distance(centre, left2);
    float phiL = std::atan2(left2.z - centre.z, left2.x - centre.x);
    float phiR = std::atan2(right2.z - centre.z, right2.x - centre.x);
    // Near a full fold the two angles can lie on either side of the jump at pi. For example, 170
    // and -170 degrees become 170 and 190, so the arc takes the short way.
    if (std::fabs(phiL - phiR) > kPi * 0.5f) {
        if (phiL < 0.0f) phiL += 2.0f * kPi;
        if (phiR < 0.0f) phiR += 2.0f * kPi;
    }
    const float phiMin = std::min(phiL, phiR);
    const float phiMax = std::max(phiL, phiR);
    for (int r = 0; r <= 5; ++r) {
        const float phi = phiMin + static_cast<float>(r) * (phiMax - phiMin) / 5.0f;
        const float co = std::cos(phi), si = std::sin(phi);
        // The end rings have no thickness, so the spine tapers into the boards; the rings between
        // are 0.015 thick to each side.
        const float f = (r == 0 || r == 5) ? 0.0f : 0.015f;
        const float u1 = static_cast<float>(r) / 10.0f;
        const float u2 = u1 + 0.5f;
        auto at = [&](float rad, float y) { return Vector3(centre.x + rad * co, y, centre.z + rad * si); };
        Vector3* v = &verticesCover[32 + 8 * r];
        Vector2* uv = &uvsCover[32 + 8 * r];
        // Points 0 and 1, like 4 and 5, share a position but carry different texture coordinates.
        // The inner wall uses u from 0 to 0.5 and the outer wall 0.5 to 1, so they need separate
        // vertices.
        v[0] = at(radius, -halfHeight);
        v[1] = v[0];
        v[2] = at(radius - f, -panelHalfHeight);
        v[3] = at(radius - f, panelHalfHeight);
        v[4] = at(radius, halfHeight);
        v[5] = v[4];
        v[6] = at(radius + f, panelHalfHeight);
        v[7] = at(radius + f, -panelHalfHeight);
        uv[0] = {u1, 0.0f};
        uv[1] = {u2, 0.0f};
        uv[2] = {u1, 0.01f};
        uv[3] = {u1, 0.99f};
        uv[4] = {u1, 1.0f};
        uv[5] = {u2, 1.0f};
        uv[6] = {u2, 0.99f};
        uv[7] = {u2, 0.01f};
    }

    if (firstTime) {
        std::vector<int> spine;
        spine.reserve(5 * 36);
        // Six rings make five segments of twelve triangles, each joining a ring to the next one
        // eight vertices on.
        for (int r = 0; r < 5; ++r)
            for (int o : kSpineTriangles) spine.push_back(32 + 8 * r + o);
        submeshes.push_back(std::move(spine));

        mesh->Clear();
        mesh->SetVertices(Span(verticesCover));
        mesh->SetUV(std::span<const Vector2>(uvsCover.data(), uvsCover.size()));
        // The submeshes follow the loop order: left outer, right outer, left inner, right inner,
        // spine.
        mesh->SetSubMeshCount(5);
        for (int i = 0; i < 5; ++i) mesh->SetTriangles(std::span<const int>(submeshes[i]), i);
    } else {
        // Triangles and texture coordinates do not depend on progress, so positions are enough
        // after the first pass.
        mesh->SetVertices(Span(verticesCover));
    }
    mesh->RecalculateNormals();
    // Culling reads the bounds, which vertex updates leave alone.
    mesh->RecalculateBounds();
    firstTime = false;
}

// Shapes the two stacks of pages and the visible page on each. It needs the anchors left by
// CoverPass, and bookProgress sets how the pages are shared between left and right.
void Cover::PagesPass() {
    prevCoverProgress = progress;
    prevBookProgress = bookProgress;
    prevPagesProgress = pagesProgress;
    const float p = progress = Mathf::Clamp(progress, -1.0f, 1.0f);
    const float b = Mathf::Clamp01(bookProgress);

    // Directions in which the two sides leave the spine. Lying open they are -pi and 0; at
    // progress 0.5 the left one is -pi/2, straight up. The range stays at or below 0, which is
    // what WalkCurve expects.
    const float thetaL = p > 0.0f ? p * kPi - kPi : -kPi;
    const float thetaR = p < 0.0f ? p * kPi : 0.0f;
    const float delta = thetaR - thetaL;
    const float lambda = Mathf::Lerp(0.5f, 1.0f, std::fabs(p));
    // Directions from each board into the book, along which its stack of pages grows.
    const float tauL = p > 0.0f ? p * kPi - kPi * 0.5f : -kPi * 0.5f;
    const float tauR = p < 0.0f ? p * kPi - kPi * 0.5f : -kPi * 0.5f;

    std::array<Vector3, kCurvePoints> blockLeft, blockRight;
    // The visible surfaces start together between the hinges, nearer the right one the more pages
    // lie on the left.
    const Vector3 surfaceStart = Vector3::Lerp(left1, right1, b);
    WalkCurve(blockLeft, left1, std::min(thetaL + 0.1f * delta, thetaR), left0);
    // The target is raised off the board by the stack's height. Closed at progress 1 with b = 0.3,
    // the left stack is 0.15 high and the right one 0.35. From z = -0.53 and -0.03 both targets
    // then reach -0.38, so the stacks meet and fill the gap of 0.5.
    WalkCurve(leftPagePoints, surfaceStart,
              Mathf::Lerp(thetaL + 0.1f * delta, std::min(thetaL + 0.3f * delta, thetaR), b),
              left0 + Vector3(std::cos(tauL), 0.0f, std::sin(tauL)) * (lambda * b * 0.5f));
    WalkCurve(blockRight, right1, std::max(thetaR - 0.1f * delta, thetaL), right0);
    WalkCurve(rightPagePoints, surfaceStart,
              Mathf::Lerp(std::max(thetaL, thetaR - 0.3f * delta), thetaR - 0.1f * delta, b),
              right0 + Vector3(std::cos(tauR), 0.0f, std::sin(tauR)) * (lambda * (1.0f - b) * 0.5f));

    const float top = PAGE_HEIGHT * 0.5f;
    const std::array<Vector3, kCurvePoints>* curves[4] = {&blockLeft, &leftPagePoints, &blockRight, &rightPagePoints};
    // The side texture is divided where the pages are: with b = 0.3 the left stack shows v from
    // 0.7 to 1 and the right one 0 to 0.7.
    const float rowValue[4] = {1.0f, 1.0f - b, 0.0f, 1.0f - b};
    for (int ci = 0; ci < 4; ++ci) {
        const auto& P = *curves[ci];
        const float v = rowValue[ci];
        // A curve takes 44 vertices: 21 pairs along the upper and lower page edge, and the last
        // pair again, because the outer side of the stack needs its own texture coordinates.
        const int base = 44 * ci;
        for (int k = 0; k < COLUMNS; ++k) {
            const float u = 1.0f - static_cast<float>(k) / COLUMNS;
            vertices[base + 2 * k] = {P[k].x, top, P[k].z};
            vertices[base + 2 * k + 1] = {P[k].x, -top, P[k].z};
            uvs[base + 2 * k] = {u, v};
            uvs[base + 2 * k + 1] = {u, v};
        }
        const Vector3& e = P[COLUMNS];
        vertices[base + 40] = {e.x, top, e.z};
        vertices[base + 41] = {e.x, -top, e.z};
        vertices[base + 42] = {e.x, top, e.z};
        vertices[base + 43] = {e.x, -top, e.z};
        uvs[base + 40] = {0.0f, v};
        uvs[base + 41] = {0.0f, v};
        uvs[base + 42] = {0.0f, v};
        uvs[base + 43] = {1.0f, v};
    }

    const float rowStep = PAGE_HEIGHT / ROWS;
    for (int w = 0; w <= COLUMNS; ++w) {
        for (int h = 0; h <= ROWS; ++h) {
            const float y = static_cast<float>(h) * rowStep - top;
            const float fw = static_cast<float>(w) / COLUMNS, fh = static_cast<float>(h) / ROWS;
            leftXY[w][h] = {leftPagePoints[w].x, y, leftPagePoints[w].z};
            rightXY[w][h] = {rightPagePoints[w].x, y, rightPagePoints[w].z};
            // The page grids follow the four curves: the left starts at 4 * 44 = 176 and the right
            // at 176 + 441 = 617. On the left u is 1 at the spine, on the right it is 0.
            vertices[176 + 21 * w + h] = leftXY[w][h];
            uvs[176 + 21 * w + h] = {1.0f - fw, fh};
            vertices[617 + 21 * w + h] = rightXY[w][h];
            uvs[617 + 21 * w + h] = {fw, fh};
        }
    }

    if (pagesFirstTime) {
        std::vector<int> sides;
        sides.reserve(492);
        for (int k = 0; k < COLUMNS; ++k) {
            const int nA = 2 * k, nB = 44 + 2 * k, nC = 88 + 2 * k, nD = 132 + 2 * k;
            sides.insert(sides.end(), {nA, nB, nA + 2, nA + 2, nB, nB + 2, nA + 1, nA + 3, nB + 1, nA + 3, nB + 3, nB + 1,
                                       nC, nC + 2, nD, nC + 2, nD + 2, nD, nC + 1, nD + 1, nC + 3, nC + 3, nD + 1, nD + 3});
        }
        // Closes the outer side of both stacks with the duplicated end pairs, such as 42 and 43
        // against 86 and 87.
        sides.insert(sides.end(), {42, 86, 43, 86, 87, 43, 130, 131, 174, 174, 131, 175});
        std::vector<int> leftPage, rightPage;
        leftPage.reserve(2400);
        rightPage.reserve(2400);
        auto Lx = [](int w, int h) { return 176 + 21 * w + h; };
        auto Rx = [](int w, int h) { return 617 + 21 * w + h; };
        for (int w = 0; w < COLUMNS; ++w) {
            for (int h = 0; h < ROWS; ++h) {
                leftPage.insert(leftPage.end(), {Lx(w, h), Lx(w + 1, h + 1), Lx(w, h + 1), Lx(w, h), Lx(w + 1, h),
                                                 Lx(w + 1, h + 1)});
                rightPage.insert(rightPage.end(), {Rx(w, h), Rx(w, h + 1), Rx(w + 1, h + 1), Rx(w, h),
                                                   Rx(w + 1, h + 1), Rx(w + 1, h)});
            }
        }
        pagesMesh->Clear();
        pagesMesh->SetVertices(vertices);
        pagesMesh->SetUV(uvs);
        pagesMesh->SetSubMeshCount(3);
        pagesMesh->SetTriangles(std::span<const int>(sides), 0);
        pagesMesh->SetTriangles(std::span<const int>(leftPage), 1);
        pagesMesh->SetTriangles(std::span<const int>(rightPage), 2);
    } else {
        pagesMesh->SetVertices(vertices);
        // Unlike the cover, the pages need new texture coordinates too, because the side texture's
        // split moves with bookProgress.
        pagesMesh->SetUV(uvs);
    }
    pagesMesh->RecalculateNormals();
    pagesMesh->RecalculateBounds();
}

void Cover::ColliderPass() {
    // The comparison is exact, so pagesProgress must be set to precisely 0 or 1 for the page
    // shapes to refresh; values between keep the previous ones.
    if (pagesProgress != 0.0f && pagesProgress != 1.0f) return;
    const Vector3 halfHeight{0.0f, PAGE_HEIGHT * 0.5f, 0.0f};
    // Once the book is folded past 0.6 the colliders keep their last shape, though the page meshes
    // go on being rebuilt.
    const bool takeMesh = std::fabs(progress) < 0.6f;
    // Turns a curve into a strip of 42 vertices, an upper and a lower one per point. Left and
    // right are wound in opposite order because their curves run away from the spine in opposite
    // directions. Both share one vertex buffer, so the strip must be handed over before the next
    // is built.
    auto build = [&](const std::array<Vector3, kCurvePoints>& points, Engine::Mesh& m, bool leftWinding) {
        for (int i = 0; i < kCurvePoints; ++i) {
            verticesPagesProgress[2 * i] = points[i] + halfHeight;
            verticesPagesProgress[2 * i + 1] = points[i] - halfHeight;
        }
        m.SetVertices(Span(verticesPagesProgress));
        if (m.indexCount() == 0) {
            // Topology is set once, on the first pass that reaches the colliders.
            std::vector<int> tris;
            tris.reserve(COLUMNS * 6);
            for (int i = 0; i < COLUMNS; ++i) {
                const int I = 2 * i;
                if (leftWinding)
                    tris.insert(tris.end(), {I, I + 1, I + 2, I + 2, I + 1, I + 3});
                else
                    tris.insert(tris.end(), {I, I + 2, I + 1, I + 2, I + 3, I + 1});
            }
            m.SetTriangles(std::span<const int>(tris), 0);
        }
    };
    if (leftPageMesh) {
        build(leftPagePoints, *leftPageMesh, true);
        if (takeMesh && leftPageCollider && leftColliderMesh) *leftColliderMesh = *leftPageMesh;
    }
    if (rightPageMesh) {
        build(rightPagePoints, *rightPageMesh, false);
        if (takeMesh && rightPageCollider && rightColliderMesh) *rightColliderMesh = *rightPageMesh;
    }
}

void Cover::ApplyMaterials() {
    // Only the page renderers get new lists here; the cover's list is assigned once in Setup.
    if (materialsChanged) {
        if (flippingPageRenderer)
            flippingPageRenderer->SetSharedMaterials(
                {flippingPageMaterialsInstance.begin(), flippingPageMaterialsInstance.end()});
        if (pagesRenderer)
            pagesRenderer->SetSharedMaterials({pagesMaterialsInstance.begin(), pagesMaterialsInstance.end()});
        materialsChanged = false;
    }
    // Switched on after the geometry and materials have been updated, so the objects do not appear
    // with those of an earlier turn.
    if (activateFlippingPages) {
        if (flippingPageGo) flippingPageGo->SetActive(true);
        if (shadow) shadow->gameObject()->SetActive(true);
        activateFlippingPages = false;
    }
}

}  // namespace FlipBook
