/*
 * Registers the "jigsaw" popup kind with PopupFactory and hands PopupCanvasFactory a maker that
 * builds the jigsaw's board below the window it is given. The maker creates an inactive root with
 * the Jigsaw component, then the picture, the scrolling panel and the puzzle area as its children,
 * and stores each of them in that component. The finished component is published through the
 * holder, which is how it can be reached from the popup canvas. Sizes come from the Jigsaw
 * constants; the sorting orders of the nested canvases are not set here.
 */
#include "minigames/jigsaw/JigsawTypes.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/Shader.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/RectTransform.h"
#include "foundation/widgets/AnimatedLayoutGroup.h"
#include "foundation/widgets/CustomScrollRect.h"
#include "minigames/jigsaw/Jigsaw.h"
#include "minigames/jigsaw/JigsawPopup.h"
#include "player/Player.h"
#include "player/switch/PopupCanvas.h"
#include "player/switch/PopupCanvasFactory.h"
#include "player/switch/PopupFactory.h"

namespace ZozuVeradi::Popups::Jigsaw {

const char* const JigsawTypes::kPieceShader = "Popups/JigsawPiece";
const char* const JigsawTypes::kWhiteImageShader = "Popups/JigsawWhiteImage";

namespace {

using Engine::GameObject;
using Engine::RectTransform;
using Engine::Vector2;

RectTransform* MakeRect(const std::string& name, Engine::Transform* parent, int layer) {
    GameObject* go = GameObject::Create<RectTransform>(name, parent);
    go->SetLayer(layer);
    return static_cast<RectTransform*>(go->transform());
}

// Override sorting gives each nested canvas its own place in the drawing order. Only the panel and
// the puzzle area ask for a raycaster, since pieces are dragged there; the root and the picture do
// without.
Engine::Canvas* NestedCanvas(RectTransform* rt, bool takesTouches) {
    auto* c = rt->gameObject()->AddComponent<Engine::Canvas>();
    c->SetOverrideSorting(true);
    if (takesTouches) rt->gameObject()->AddComponent<Engine::GraphicRaycaster>();
    return c;
}

void MakeBoard(PopupCanvas& holder, RectTransform& window, Player* player) {
    const int layer = window.gameObject()->layer();
    RectTransform* root = MakeRect("Jigsaw", &window, layer);
    // Off until a jigsaw popup sets it up.
    root->gameObject()->SetActive(false);
    root->FillParent();
    auto* jigsaw = root->gameObject()->AddComponent<Jigsaw>();
    jigsaw->player = player;
    jigsaw->shader = Engine::Shader::Find(JigsawTypes::kPieceShader);
    jigsaw->whiteImageShader = Engine::Shader::Find(JigsawTypes::kWhiteImageShader);
    jigsaw->defaultImageShader = Engine::Shader::Find("Engine/UI");
    jigsaw->jigsawCanvas = NestedCanvas(root, false);

    // The picture, under the popup scene's nodes.
    RectTransform* picture = MakeRect("Image", root, layer);
    picture->SetSizeDelta(Vector2(Jigsaw::kOutlineWidth, Jigsaw::kOutlineHeight));
    jigsaw->imageCanvas = NestedCanvas(picture, false);
    auto* image = picture->gameObject()->AddComponent<Engine::RawImage>();
    // The picture must not catch touches meant for the pieces.
    image->SetRaycastTarget(false);
    jigsaw->image = image;

    // The panel of pieces along the bottom edge, and the puzzle area over the picture.
    RectTransform* view = MakeRect("Panel", root, layer);
    view->SetAnchors(Vector2(0.5f, 0.0f), Vector2(0.5f, 0.0f));
    view->SetPivot(Vector2(0.5f, 0.0f));
    view->SetAnchoredPosition(Vector2(0.0f, 24.0f));
    view->SetSizeDelta(Vector2(Jigsaw::kPanelViewWidth, Jigsaw::kPanelHeight));
    jigsaw->panelCanvas = NestedCanvas(view, true);
    view->gameObject()->AddComponent<Engine::RectMask2D>();
    auto* scroll = view->gameObject()->AddComponent<Widgets::CustomScrollRect>();
    scroll->SetHorizontal(true);
    scroll->SetVertical(false);
    RectTransform* content = MakeRect("Content", view, layer);
    // The content stretches over the view's width, so a size delta of 0 in x means "as wide as the
    // view". The pivot at the top left keeps the left end of the row as its origin.
    content->SetAnchors(Vector2(0.0f, 1.0f), Vector2(1.0f, 1.0f));
    content->SetPivot(Vector2(0.0f, 1.0f));
    content->SetAnchoredPosition(Vector2(0.0f, 0.0f));
    content->SetSizeDelta(Vector2(0.0f, Jigsaw::kPanelHeight));
    auto* row = content->gameObject()->AddComponent<AnimatedHorizontalLayoutGroup>();
    row->SetSpacing(20.0f);
    row->SetPadding(Engine::RectOffset{20, 20, 30, 30});
    row->SetChildAlignment(Engine::TextAnchor::MiddleLeft);
    row->SetChildControlWidth(true);
    row->SetChildControlHeight(true);
    row->SetChildForceExpandWidth(false);
    row->SetChildForceExpandHeight(false);
    // Piece::OnBeginDrag switches this on, so filling the row beforehand is not animated.
    row->animate = false;
    scroll->SetContent(content);
    scroll->SetViewport(view);

    RectTransform* area = MakeRect("Board", root, layer);
    // Same size as the picture and, like it, left at the default anchors, so that the two cover
    // each other.
    area->SetSizeDelta(Vector2(Jigsaw::kOutlineWidth, Jigsaw::kOutlineHeight));
    jigsaw->boardCanvas = NestedCanvas(area, true);

    jigsaw->board = area;
    jigsaw->panelContent = content;
    jigsaw->panelView = view;
    jigsaw->panelScrollRect = scroll;
    jigsaw->panelHorizontalLayout = row;

    holder.jigsaw = jigsaw;
}

}  // namespace

void JigsawTypes::Register() {
    // The check keeps a repeated call from registering the kind a second time.
    if (!PopupFactory::IsRegistered("jigsaw"))
        PopupFactory::Register("jigsaw", [](GameObject& sceneObject) -> IScenePopup* {
            return sceneObject.AddComponent<JigsawPopup>();
        });
    PopupCanvasFactory::AddBoardMaker(&MakeBoard);
}

}  // namespace ZozuVeradi::Popups::Jigsaw
