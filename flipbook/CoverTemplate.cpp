#include "flipbook/CoverTemplate.h"

#include <memory>
#include <string>
#include <vector>

#include "engine/math/Color.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture2D.h"
#include "flipbook/Cover.h"

namespace FlipBook {

using Engine::Color;
using Engine::GameObject;
using Engine::Vector3;

namespace {

// A w x h quad in the x-y plane around the origin, uv 0..1, facing -z (the reader's side).
std::shared_ptr<Engine::Mesh> Quad(const std::string& name, float w, float h) {
    auto m = Engine::Mesh::Create(name);
    const Vector3 v[] = {{-w / 2, -h / 2, 0}, {-w / 2, h / 2, 0}, {w / 2, h / 2, 0}, {w / 2, -h / 2, 0}};
    const Engine::Vector2 uv[] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    const Vector3 n[] = {Vector3::back, Vector3::back, Vector3::back, Vector3::back};
    m->SetVertices(v);
    m->SetUV(uv);
    m->SetNormals(n);
    m->SetTriangles(std::vector<int>{0, 1, 2, 0, 2, 3});
    return m;
}

// The colour is a one-pixel main texture rather than a tint, so that a book's own cover
// picture, put in as the main texture, shows in its true colours.
std::shared_ptr<Engine::Material> Tinted(const char* shader, const Color& color) {
    auto m = Engine::Material::Create(shader);
    auto pixel = Engine::Texture2D::Create(1, 1);
    const Color pixels[] = {color};
    pixel->SetPixels(pixels);
    pixel->Apply();
    m->SetMainTexture(pixel);
    return m;
}

GameObject* Child(GameObject* parent, const char* name) { return GameObject::Create(name, parent->transform()); }

GameObject* ShadowQuad(GameObject* parent, const char* name, float w, float h, const Vector3& position) {
    GameObject* go = Child(parent, name);
    go->transform()->SetLocalPosition(position);
    go->AddComponent<Engine::MeshFilter>(Quad(name, w, h));
    go->AddComponent<Engine::MeshRenderer>()->SetSharedMaterial(Engine::Material::Create("FlipBook/SoftShadow"));
    return go;
}

}  // namespace

Cover* CreateCover(Engine::Transform* parent) {
    GameObject* root = GameObject::Create("Cover", parent);
    // Built inactive so that the Cover's set-up runs once everything below is wired.
    root->SetActive(false);

    // The book's drag area: a flat box on the table plane, larger than the open book.
    auto* dragArea = root->AddComponent<Engine::BoxCollider>();
    dragArea->SetSize({10.0f, 6.5f, 0.0f});

    GameObject* coverGo = Child(root, "CoverMesh");
    GameObject* leftPage = Child(root, "LeftPage");
    GameObject* rightPage = Child(root, "RightPage");
    GameObject* pages = Child(root, "Pages");
    GameObject* flippingPage = Child(root, "FlippingPage");
    // Quad sizes fit the scales the cover drives: the cover shadow spans the open book at
    // scale (1, 0.73), the page shadow one page at (0.4305, 0.57). The page shadow lies just
    // in front of the thickest page surface.
    GameObject* coverShadow = ShadowQuad(root, "CoverShadow", 8.0f, 7.0f, {0.0f, 0.0f, 0.02f});
    GameObject* shadow = ShadowQuad(root, "Shadow", 7.0f, 8.0f, {0.0f, 0.0f, -0.3f});

    auto* cover = root->AddComponent<Cover>();
    cover->coverGo = coverGo;
    cover->leftPageGo = leftPage;
    cover->rightPageGo = rightPage;
    cover->pagesGo = pages;
    cover->flippingPageGo = flippingPage;
    cover->coverShadow = coverShadow->transform();
    cover->shadow = shadow->transform();

    const Color outside{0.52f, 0.13f, 0.1f, 1.0f};
    const Color inside{0.94f, 0.91f, 0.84f, 1.0f};
    const Color spine{0.42f, 0.1f, 0.08f, 1.0f};
    const Color paperEdge{0.96f, 0.94f, 0.88f, 1.0f};
    cover->coverMaterials = {Tinted("FlipBook/Cover", outside), Tinted("FlipBook/Cover", outside),
                             Tinted("FlipBook/Cover", inside), Tinted("FlipBook/Cover", inside),
                             Tinted("FlipBook/Cover", spine)};
    cover->pagesMaterials = {Tinted("FlipBook/Cover", paperEdge), Engine::Material::Create("FlipBook/Page"),
                             Engine::Material::Create("FlipBook/Page")};
    cover->flippingPageMaterials = {Engine::Material::Create("FlipBook/Page"), Engine::Material::Create("FlipBook/Page")};

    // Set up now, so the instance materials exist even when the caller's parent is inactive.
    cover->Setup();
    root->SetActive(true);
    return cover;
}

}  // namespace FlipBook
