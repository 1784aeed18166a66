/*
 * Bends the turning sheet around an imaginary cylinder that rolls across the open book, and
 * rebuilds the mesh drawn for it. The pass lays out both pages as grids, wraps the starting page's
 * points beyond a moving fold line, and eases them onto the opposite page near the end. The
 * resulting grid feeds the edge position and angle, the soft shadow and the two-sided mesh. The
 * page curves must be up to date before it runs.
 */
#include "flipbook/PageCurl.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/math/Mathf.h"
#include "engine/math/Quaternion.h"
#include "flipbook/Cover.h"

namespace FlipBook {

using Engine::Mathf;
using Engine::Vector3;

namespace {
constexpr float kRadToDeg = 57.29578f;
constexpr float kPi = std::numbers::pi_v<float>;
}  // namespace

namespace PageCurl {

// Signed distance from the fold line, which crosses the page's bottom edge at x0. At 180 degrees
// the line is parallel to the spine and the result is x - x0.
float Fold::Distance(float x, float y) const {
    const float a = angle / kRadToDeg;
    return std::sin(a) * (y + 2.25f) - std::cos(a) * (x - x0);
}

Vector3 Fold::Wrap(const Vector3& p, float d) const {
    const float a = angle / kRadToDeg;
    const float sa = std::sin(a), ca = std::cos(a);
    // Leads from a curled point back to the fold line.
    const float nx = ca, ny = -sa;
    // Distance from the fold becomes arc length on the cylinder, so the paper does not stretch;
    // radius must not be zero.
    const float theta = d * kRadToDeg / radius;
    if (std::fabs(theta) < 180.0f) {
        // The sheet touches the cylinder at the fold; the cylinder's axis lies r above the
        // fold line (toward -z), so half a turn ends 2r above the book.
        const Vector3 v = Engine::Quaternion::AngleAxis(-180.0f - theta, Vector3(sa, ca, 0.0f)) * Vector3(0.0f, 0.0f, -1.0f);
        return {p.x + nx * d + radius * v.x, p.y + ny * d + radius * v.y, p.z - radius + radius * v.z};
    }
    // Past half a turn the sheet runs flat back over the fold. Forward, with radius 1 and d = 4,
    // the half circumference takes 3.14 and the point ends 0.86 across the fold line.
    const float e = forward ? d - kPi * radius : d + kPi * radius;
    return {p.x + nx * (d + e), p.y + ny * (d + e), p.z - 2.0f * radius};
}

}  // namespace PageCurl

void Cover::FlippingPagePass() {
    const bool inFlight = pagesProgress != 0.0f && pagesProgress != 1.0f;
    if (shadowRenderer) shadowRenderer->SetEnabled(inFlight);
    if (flippingPageRenderer) flippingPageRenderer->SetEnabled(inFlight);
    // The first pass goes on even at rest, because it also builds the triangles and texture
    // coordinates.
    if (!inFlight && !pagesFirstTime) return;

    const float rowStep = PAGE_HEIGHT / ROWS;
    for (int w = 0; w <= COLUMNS; ++w) {
        for (int h = 0; h <= ROWS; ++h) {
            const float y = static_cast<float>(h) * rowStep - PAGE_HEIGHT * 0.5f;
            // Refilled on each pass, since the curl below overwrites the source grid in place.
            leftXY[w][h] = {leftPagePoints[w].x, y, leftPagePoints[w].z};
            rightXY[w][h] = {rightPagePoints[w].x, y, rightPagePoints[w].z};
        }
    }

    const float c = Mathf::Clamp01(pagesProgress);
    const float L = 1.0f - c;
    const bool forward = flipSide == FlipSide::right2left;
    Grid& source = forward ? rightXY : leftXY;
    const Grid& destination = forward ? leftXY : rightXY;
    PageCurl::Fold fold;
    fold.forward = forward;
    // The tilt makes the bottom corner lift first. With flipAngle 210 and L = 0.8 the fold stands
    // at 195 degrees forward and 165 backward.
    fold.angle = forward ? Mathf::Lerp(180.0f, flipAngle, L - 0.3f) : Mathf::Lerp(180.0f, 360.0f - flipAngle, L - 0.3f);
    fold.x0 = forward ? Mathf::Lerp(-3.0f, 3.5f, L) : Mathf::Lerp(-3.5f, 3.0f, c);
    const float shadowHeight = forward ? c : 1.0f - c;
    fold.radius = Mathf::Lerp(1.0f - destination[COLUMNS][0].z, 1.0f - source[COLUMNS][0].z, L);

    // Over the last quarter of the flip, curled points blend into the opposite page: at c = 0.9,
    // 40 percent of the curl is left, at c = 1 none.
    const float landing = Mathf::Clamp01(4.0f * L);
    for (int h = 0; h <= ROWS; ++h) {
        Vector3 offset{0.0f, 0.0f, 0.0f};
        for (int w = 0; w <= COLUMNS; ++w) {
            const Vector3 p = source[w][h];
            const float d = fold.Distance(p.x, p.y);
            if (!fold.Curls(d)) continue;
            Vector3 curled = fold.Wrap(p, d) + offset;
            if (w == 0) {
                // The sheet is bound at the spine: the whole row moves with its spine point.
                offset = p - curled;
                curled = p;
            }
            const Vector3& target = destination[w][h];
            source[w][h] = target + (curled - target) * landing;
        }
    }

    const Grid& sheet = source;
    flipPageCornerCenter = sheet[COLUMNS][10];
    // An edge parallel to the spine gives atan2(-4.5, 0), or -90 degrees, so the added 90 makes
    // its angle 0.
    flipPageAngle = std::atan2(sheet[COLUMNS][0].y - sheet[COLUMNS][ROWS].y, sheet[COLUMNS][0].x - sheet[COLUMNS][ROWS].x) *
                        kRadToDeg +
                    90.0f;

    if (shadow) {
        float xmin = sheet[2][10].x;
        float xmax = sheet[COLUMNS][10].x;
        for (int w = 2; w <= COLUMNS; ++w) {
            xmin = std::min(xmin, sheet[w][ROWS].x);
            xmax = std::max(xmax, sheet[w][ROWS].x);
        }
        // k swells from 1 at either end of the flip to 1.25 halfway; q is 0.75 at both ends and
        // reaches 1 once c is 0.05 away from them.
        const float k = (1.0f - std::fabs(2.0f * c - 1.0f)) * 0.5f * c + 1.0f;
        const float q = Mathf::Clamp((1.0f - 2.0f * std::fabs(c - 0.5f)) / 0.1f, 0.75f, 1.0f);
        shadow->SetLocalScale({q * Mathf::Clamp01((xmax - xmin) * k / 3.0f) * 0.4305f, 0.57f, 1.0f});
        shadow->SetLocalPosition({(xmin + xmax) * q * 0.99f * k * 0.5f, Mathf::Lerp(0.0f, -0.03f, 2.0f * (shadowHeight - 0.3f)),
                                  shadow->localPosition().z});
    }

    for (int w = 0; w <= COLUMNS; ++w) {
        for (int h = 0; h <= ROWS; ++h) {
            // Each point is stored twice, 441 apart, so that the two faces can have their own
            // normals and mirrored texture coordinates.
            verts[21 * w + h] = sheet[w][h];
            verts[ALL_ROWS + 21 * w + h] = sheet[w][h];
        }
    }
    if (!flippingPageMesh) return;
    if (pagesFirstTime) {
        fuvs.resize(kFlippingVertices);
        std::vector<int> back, front;
        back.reserve(2400);
        front.reserve(2400);
        for (int w = 0; w <= COLUMNS; ++w) {
            for (int h = 0; h <= ROWS; ++h) {
                const float fw = static_cast<float>(w) / COLUMNS, fh = static_cast<float>(h) / ROWS;
                fuvs[21 * w + h] = {fw, fh};
                fuvs[ALL_ROWS + 21 * w + h] = {1.0f - fw, fh};
            }
        }
        auto F = [](int a, int b) { return 21 * a + b; };
        auto B = [](int a, int b) { return ALL_ROWS + 21 * a + b; };
        for (int a = 0; a < COLUMNS; ++a) {
            for (int b = 0; b < ROWS; ++b) {
                front.insert(front.end(), {F(a, b), F(a, b + 1), F(a + 1, b + 1), F(a, b), F(a + 1, b + 1), F(a + 1, b)});
                back.insert(back.end(), {B(a, b), B(a + 1, b + 1), B(a, b + 1), B(a, b), B(a + 1, b), B(a + 1, b + 1)});
            }
        }
        flippingPageMesh->Clear();
        flippingPageMesh->SetVertices(verts);
        flippingPageMesh->SetUV(fuvs);
        flippingPageMesh->SetSubMeshCount(2);
        flippingPageMesh->SetTriangles(std::span<const int>(back), 0);
        flippingPageMesh->SetTriangles(std::span<const int>(front), 1);
    } else {
        // Triangles and texture coordinates stay as first built; only the positions change.
        flippingPageMesh->SetVertices(verts);
    }
    flippingPageMesh->RecalculateNormals();
    flippingPageMesh->RecalculateBounds();
}

}  // namespace FlipBook
