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

// The atlas gives the piece its shape (alpha) and its drawn edge (colour, multiplied in); the
// picture shows inside it through the second texture coordinates.
constexpr const char* kPieceSource = R"(@shader Popups/JigsawPiece
@blend alpha
@zwrite off
@ztest always
@cull off
@keywords CLIP_RECT
@default _Color 1 1 1 1
@default _MainTex white
@default _ImageTex white
@default _ClipRect -100000 -100000 100000 100000

@vertex
out vec2 v_uv0;
out vec2 v_uv1;
out vec4 v_color;
out vec2 v_world;
void main() {
  vec4 world = _ObjectToWorld * vec4(a_Position, 1.0);
  gl_Position = _MatrixVP * world;
  v_uv0 = a_TexCoord0.xy;
  v_uv1 = a_TexCoord1.xy;
  v_color = a_Color;
  v_world = world.xy;
}

@fragment
uniform sampler2D _MainTex;
uniform sampler2D _ImageTex;
uniform vec4 _Color;
uniform vec4 _ClipRect;
in vec2 v_uv0;
in vec2 v_uv1;
in vec4 v_color;
in vec2 v_world;
void main() {
  vec4 shape = texture(_MainTex, v_uv0);
  vec4 picture = texture(_ImageTex, v_uv1);
  vec4 c = vec4(picture.rgb * shape.rgb, picture.a * shape.a) * _Color * v_color;
#ifdef CLIP_RECT
  if (v_world.x < _ClipRect.x || v_world.y < _ClipRect.y || v_world.x > _ClipRect.z || v_world.y > _ClipRect.w)
    discard;
#endif
  fragColor = c;
}
)";

// The picture as a white silhouette.
constexpr const char* kWhiteImageSource = R"(@shader Popups/JigsawWhiteImage
@blend alpha
@zwrite off
@ztest always
@cull off
@default _Color 1 1 1 1
@default _MainTex white

@vertex
out vec2 v_uv;
out vec4 v_color;
void main() {
  gl_Position = _MatrixVP * (_ObjectToWorld * vec4(a_Position, 1.0));
  v_uv = a_TexCoord0.xy;
  v_color = a_Color;
}

@fragment
uniform sampler2D _MainTex;
uniform vec4 _Color;
in vec2 v_uv;
in vec4 v_color;
void main() {
  fragColor = vec4(1.0, 1.0, 1.0, texture(_MainTex, v_uv).a) * _Color * v_color;
}
)";

Engine::Shader* ShaderOf(const char* name, const char* source) {
    if (Engine::Shader* s = Engine::Shader::TryFind(name)) return s;
    std::string error;
    Engine::Shader* s = Engine::Shader::Register(source, &error);
    if (!s) Engine::Log::Error(std::string("Jigsaw: shader ") + name + ": " + error);
    return s;
}

RectTransform* MakeRect(const std::string& name, Engine::Transform* parent, int layer) {
    GameObject* go = GameObject::Create<RectTransform>(name, parent);
    go->SetLayer(layer);
    return static_cast<RectTransform*>(go->transform());
}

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
    jigsaw->shader = ShaderOf(JigsawTypes::kPieceShader, kPieceSource);
    jigsaw->whiteImageShader = ShaderOf(JigsawTypes::kWhiteImageShader, kWhiteImageSource);
    jigsaw->defaultImageShader = Engine::Shader::Find("Engine/UI");
    jigsaw->jigsawCanvas = NestedCanvas(root, false);

    // The picture, under the popup scene's nodes.
    RectTransform* picture = MakeRect("Image", root, layer);
    picture->SetSizeDelta(Vector2(Jigsaw::kOutlineWidth, Jigsaw::kOutlineHeight));
    jigsaw->imageCanvas = NestedCanvas(picture, false);
    auto* image = picture->gameObject()->AddComponent<Engine::RawImage>();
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
    row->animate = false;
    scroll->SetContent(content);
    scroll->SetViewport(view);

    RectTransform* area = MakeRect("Board", root, layer);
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
    if (!PopupFactory::IsRegistered("jigsaw"))
        PopupFactory::Register("jigsaw", [](GameObject& sceneObject) -> IScenePopup* {
            return sceneObject.AddComponent<JigsawPopup>();
        });
    PopupCanvasFactory::AddBoardMaker(&MakeBoard);
}

}  // namespace ZozuVeradi::Popups::Jigsaw
