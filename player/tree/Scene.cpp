/*
 * Builds one scene of a book from its data and drives it while it plays. Initialize reads the
 * settings, creates the nodes, parses the actions and registers for the textures; when nodes are
 * held back, InitChildren creates them later and completes the work that depends on them.
 * `actions` holds the top-level actions, which are awakened, started and reset, while
 * allSceneActions also holds the nested ones and serves ticking and pausing. Textures arrive
 * through asset callbacks, which write them into page materials copied from the flip book on
 * demand.
 */
#include "player/tree/Scene.h"

#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/Material.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture2D.h"
#include "foundation/formats/JSON.h"
#include "foundation/tween/Tween.h"
#include "player/tree/ActionFactory.h"
#include "player/assets/AssetsManager.h"
#include "player/tree/BaseAddon.h"
#include "player/tree/BookData.h"
#include "player/hud/HUD.h"
#include "player/switch/IFlipBook.h"
#include "player/hud/IHUDPanel.h"
#include "player/tree/INodeMesh.h"
#include "player/switch/IScenePopup.h"
#include "player/tree/Node.h"
#include "player/Player.h"
#include "player/switch/PopupFactory.h"
#include "player/hud/PopupButtons.h"
#include "player/tree/Project.h"
#include "player/RenderOrderManager.h"
#include "player/actions/BaseAction.h"
#include "player/components/CameraComponent.h"

namespace ZozuVeradi {

namespace {

// The player's links may be plain pointers or Refs.
template <class T>
T* AsPtr(T* p) { return p; }
template <class T>
T* AsPtr(const Engine::Ref<T>& r) { return r.Get(); }

// A name that matches none of these gives MainMenu, a type that Project::IsPage refuses, so such a
// scene does not appear among the pages.
Scene::Type TypeFromData(const std::string& s) {
    if (s == "contents") return Scene::Type::Contents;
    if (s == "hud") return Scene::Type::HUD;
    if (s == "hud_popup") return Scene::Type::HUDPopup;
    if (s == "scene3d") return Scene::Type::Scene3D;
    if (s == "scene2d") return Scene::Type::Scene2D;
    if (s == "read_page") return Scene::Type::ReadPage;
    if (s == "popup") return Scene::Type::Popup;
    if (s == "video") return Scene::Type::Video;
    return Scene::Type::MainMenu;
}

// The comparison is case-sensitive: "read_to_me" would fall through to All and the scene would
// pass in both reading modes.
Scene::Filter FilterFromData(const std::string& s) {
    if (s == "READ_TO_ME") return Scene::Filter::ReadToMe;
    if (s == "READ_MYSELF") return Scene::Filter::ReadMySelf;
    if (s == "RATE_BEFORE") return Scene::Filter::RateBefore;
    if (s == "RATE_AFTER") return Scene::Filter::RateAfter;
    return Scene::Filter::All;
}

Scene::Transition TransitionFromData(const std::string& s) {
    if (s == "fade") return Scene::Transition::Fade;
    if (s == "screen_flip") return Scene::Transition::ScreenFlip;
    return Scene::Transition::Default;
}

using TexturePtr = std::shared_ptr<Engine::Texture2D>;

// Gives null without a player or when its manager is of another class; callers then skip the
// ordering work.
RenderOrderManager* OrderManagerOf(Player* p) {
    return p ? dynamic_cast<RenderOrderManager*>(p->renderOrderManager()) : nullptr;
}

// The popup-button row of the player's HUD.
UI::PopupButtons* PopupButtonsOf(Player* p) {
    auto* hud = p ? dynamic_cast<HUD*>(p->setup.hud.Get()) : nullptr;
    return hud ? hud->popupButtons.Get() : nullptr;
}

}  // namespace

// Publishes the shared context for the length of one build and clears it on every way out,
// exceptions included. Scopes on the same scene must not be nested: the inner destructor clears
// the context instead of restoring it, and the outer build would go on without one.
class Scene::BuildScope {
public:
    explicit BuildScope(Scene& scene) : scene_(scene) {
        Player* p = scene.player.Get();
        scene.buildContext_ = ContextOf(p, &scene);
        scene.buildContextPlayer_ = p;
    }
    ~BuildScope() {
        scene_.buildContext_ = {};
        scene_.buildContextPlayer_ = nullptr;
    }
    // A copy would clear the scene's context when it died, while the original scope was still in
    // use.
    BuildScope(const BuildScope&) = delete;
    BuildScope& operator=(const BuildScope&) = delete;

private:
    Scene& scene_;
};

Scene::Scene() = default;
Scene::~Scene() = default;

// The switch has no default case, so a compiler that warns about unhandled enumerators points here
// when a type is added. The final return covers values outside the enumeration.
const char* Scene::TypeName(Type t) {
    switch (t) {
        case Type::MainMenu: return "MainMenu";
        case Type::Contents: return "Contents";
        case Type::HUD: return "HUD";
        case Type::HUDPopup: return "HUDPopup";
        case Type::Scene3D: return "Scene3D";
        case Type::Scene2D: return "Scene2D";
        case Type::ReadPage: return "ReadPage";
        case Type::Popup: return "Popup";
        case Type::Video: return "Video";
    }
    return "MainMenu";
}

void Scene::Initialize() {
    // The id must be set before this runs: id 12 gives "scene-12-actions", the tag that
    // StopPlaying later uses to stop tweens.
    tweenSceneTag = "scene-" + std::to_string(id) + "-actions";

    type = TypeFromData(BookData::String(data, "type"));
    filter = FilterFromData(BookData::String(data, "filter", "ALL"));
    transition = TransitionFromData(BookData::String(data, "transition", "default"));
    fullscreen = type == Type::Popup && BookData::Bool(data, "fullscreen", false);

    // No list leaves `locales` unset, which means no restriction. A list without any string gives
    // an empty set, and Project::IsPage then refuses the scene in every language.
    if (ListPtr list = BookData::List(data, "locales")) {
        locales.emplace();
        for (const Value& entry : *list)
            if (entry.IsString()) locales->insert(entry.ToStdString());
    }

    // The node list is taken out of the data before the base Initialize runs, so that the build
    // below finds no nodes to create. childNodes must receive the list before Remove drops it from
    // the map.
    if (player && player->setup.postInitializeScenes && data) {
        childNodes = BookData::List(data, "nodes");
        data->Remove("nodes");
    }

    {
        // The services depend only on the player and this scene, which the build does not
        // change: one context for every component and action made below.
        BuildScope building(*this);
        BaseBehaviour::Initialize();
        // The search walks the children, so it has to follow the base build. With held-back nodes
        // it finds nothing yet and InitChildren repeats it.
        FindSceneCamera();

        // ParseActions appends to this list and does not clear it, so that actions can be added to
        // a scene that already has some.
        allSceneActions.clear();
        actions = ParseActions(data, nullptr);
    }

    BindArPainting();
    if (type == Type::Contents || type == Type::Scene3D || type == Type::ReadPage) BindPagePictures();
    // Reads popupActionSceneIds_, which ParseActions fills, so it has to come after the build.
    BindPopupButtonPictures();
    AttachPopup();

    std::string name = BookData::String(data, "name");
    // A ReadPage named "Intro" becomes "Intro (ReadPage)"; without a name the result is just
    // "(ReadPage)".
    if (!name.empty()) name += ' ';
    gameObject()->SetName(name + "(" + TypeName(type) + ")");
}

// Counts the ancestors first, so actions parsed below an existing one obey the same depth limit as
// those of the first parse. No parent gives depth 1; a parent that itself has one parent gives 3.
std::vector<Scene::ActionPtr> Scene::ParseActions(const MapPtr& source, Actions::BaseAction* parent) {
    int depth = 1;
    for (Actions::BaseAction* a = parent; a; a = a->parent) ++depth;
    return ParseActionsAt(source, parent, depth);
}

std::vector<Scene::ActionPtr> Scene::ParseActionsAt(const MapPtr& source, Actions::BaseAction* parent, int depth) {
    std::vector<ActionPtr> result;
    ListPtr list = BookData::List(source, "actions");
    if (!list) return result;
    // Bounds the recursion, so deeply nested data cannot exhaust the stack. Depth MAX_ACTION_DEPTH
    // itself is still built, and an action at the limit without an "actions" list returned earlier
    // and logs nothing.
    if (depth > MAX_ACTION_DEPTH) {
        Engine::Log::Error("Book data nested too deeply: the actions below action " +
                           std::to_string(parent ? parent->id : 0) + " of scene " + std::to_string(id) +
                           " are left out");
        return result;
    }
    result.reserve(list->size());
    for (std::size_t i = 0; i < list->size(); ++i) {
        // The list is held for the whole walk, and nothing a build does changes book data.
        const Value& item = (*list)[i];
        if (!item.IsMap()) continue;
        const MapPtr& table = item.AsMap();
        const ActionFactory::TypeInfo* info = nullptr;
        if (!BookData::Audit::Active()) {
            // One look at the key, and the name matched in place (an audit needs the reads).
            const Value* kind = BookData::Find(table, "type");
            if (kind && kind->IsString()) info = ActionFactory::Find(kind->AsString());
        } else if (BookData::IsString(table, "type")) {
            info = ActionFactory::Find(BookData::String(table, "type"));
        }
        if (BookData::Audit* audit = BookData::Audit::Active()) [[unlikely]] {
            const Value* kind = BookData::Find(table, "type");
            if (!info)
                audit->Add(BookData::Audit::Severity::Error, table.get(), "type",
                           kind ? "unknown action " + BookData::Audit::Describe(*kind) : std::string("action without a type"));
            else if (!ActionFactory::IsRegistered(info->typeName))
                audit->Add(BookData::Audit::Severity::Warning, table.get(), "type",
                           "action \"" + std::string(info->typeName) + "\" is not built yet (left out)");
            // What an action left out holds is told by that one finding.
            if (!info || !ActionFactory::IsRegistered(info->typeName)) audit->LeftOut(*table);
        }
        if (!info) {
            std::optional<std::string> json = NuvoraWerk::Prefs::JSON::JsonEncode(item);
            Engine::Log::Info("Action not found: " + json.value_or(item.ToString()));
            continue;
        }
        ActionPtr action = ActionFactory::Create(*info);
        // A known type may still yield no action. Its nested actions are then left out too, since
        // they are parsed further down.
        if (!action) continue;
        // The id and links are set before Initialize, so the action can already reach its player,
        // project, scene and parent there.
        action->id = BookData::Int(table, "id", 0);
        action->autoStart = BookData::Bool(table, "autostart", false);
        action->player = player;
        action->project = project;
        action->scene = this;
        action->parent = parent;
        action->Initialize(table);
        if (Project* p = project.Get()) p->RegisterAction(action->id, action);
        // Added before the nested actions are parsed, so the flat list is in pre-order and Update
        // ticks a parent before its children.
        allSceneActions.push_back(action);
        // A missing target is stored as -1, which BindPopupButtonPictures skips.
        if (info->typeName == "Popup") popupActionSceneIds_.push_back(BookData::Int(table, "scene", -1));
        action->actions = ParseActionsAt(table, action.get(), depth + 1);
        // Last, so the list takes this reference over rather than a copy of it.
        result.push_back(std::move(action));
    }
    return result;
}

// Gives null outside a BuildScope or when asked for another player, so a caller must be able to do
// without it. The pointer leads to a member that is cleared when the build ends and must not be
// kept.
const SharedBookContext* Scene::BuildContext(const Player* forPlayer) const {
    return buildContext_ && buildContextPlayer_ == forPlayer ? &buildContext_ : nullptr;
}

void Scene::FindSceneCamera() {
    sceneCamera = nullptr;
    // Whether a cast succeeds depends on the dynamic type alone, so a type found not to be a
    // camera is told again by its type_info, without another cast (pages hold many meshes).
    const std::type_info* notCamera = nullptr;
    auto cameraOf = [&notCamera](const BaseBehaviour& node) -> Components::CameraComponent* {
        // As Get<CameraComponent>(): the last one made.
        for (auto it = node.components.rbegin(); it != node.components.rend(); ++it) {
            Components::BaseComponent* c = it->Get();
            if (!c) continue;
            const std::type_info& type = typeid(*c);
            if (notCamera && type == *notCamera) continue;
            if (auto* camera = dynamic_cast<Components::CameraComponent*>(c)) return camera;
            notCamera = &type;
        }
        return nullptr;
    };
    // The walk of ChildrenEnumerator (pre-order, children in array order; the last camera
    // wins) without listing every descendant first.
    std::vector<std::pair<const BaseBehaviour*, std::size_t>> stack{{this, 0}};
    while (!stack.empty()) {
        // These are references into the stack's own storage. The emplace_back at the end of the
        // loop may move that storage, so `next` is advanced before it and neither name may be used
        // after it.
        auto& [top, next] = stack.back();
        if (next >= top->children.size()) {
            stack.pop_back();
            continue;
        }
        BaseBehaviour* child = top->children[next++].Get();
        if (!child) continue;
        if (!child->components.empty())
            if (auto* camera = cameraOf(*child)) sceneCamera = camera;
        stack.emplace_back(child, 0);
    }
}

void Scene::InitChildren() {
    if (!childNodes) return;
    // Taken into a local and cleared before the build, so a second call, even one made during the
    // build, returns at once instead of creating the nodes twice.
    ListPtr nodes = std::move(childNodes);
    childNodes = nullptr;
    {
        BuildScope building(*this);
        CreateNodes(nodes);
    }
    // The camera and the numbering were worked out on a tree without these nodes and are now
    // redone. Prepare follows, when the targets of the actions exist.
    FindSceneCamera();
    UpdateHierarchyOrder();
    for (std::size_t i = 0; i < actions.size(); ++i)
        if (actions[i]) actions[i]->Prepare();
}

// A plain string serves every language. For a map, {"en": "a", "default": "b"} gives "b" to a "fr"
// player. An empty string under the player's locale is returned as it is and does not fall back to
// "default", so data can switch a picture off for one language.
std::optional<std::string> Scene::GetLocale(const Value& o) const {
    if (o.IsString()) return o.ToStdString();
    if (!o.IsMap()) return std::nullopt;
    const MapPtr& byLocale = o.AsMap();
    const std::string locale = player ? player->locale() : std::string("default");
    if (BookData::IsString(byLocale, locale)) return BookData::String(byLocale, locale);
    if (BookData::IsString(byLocale, "default")) return BookData::String(byLocale, "default");
    return std::nullopt;
}

void Scene::BindArPainting() {
    Project* p = project.Get();
    Player* pl = player.Get();
    AssetsManager* assets = pl ? AsPtr(pl->assetsManager()) : nullptr;
    if (!p || !p->IsAugmentedReality || !pl || !pl->setup.arDefaultPainting || !assets) return;
    const std::string key = std::to_string(id) + "-ar-paint-default";
    // The key is derived from the id, for example "12-ar-paint-default", and not read from the
    // data, so the resource may well not exist.
    if (!assets->HasResource(key)) return;
    assets->Register<TexturePtr>(this, key, [this](TexturePtr texture) {
        // Kept even when no materials are listed yet. A null texture takes the same path and
        // clears "_ARTex" on the listed materials.
        defaultArTexture = texture;
        if (!defaultArTextureMaterials) return;
        for (auto& [nodeId, materials] : *defaultArTextureMaterials)
            for (const auto& m : materials)
                if (m) m->SetTexture("_ARTex", texture);
    });
}

void Scene::BindPagePictures() {
    Player* pl = player.Get();
    AssetsManager* assets = pl ? AsPtr(pl->assetsManager()) : nullptr;
    if (!assets) return;

    // A missing entry, one with no text for the language and an empty key all come out as no key,
    // so the code below has one case to test.
    auto keyOf = [this](std::string_view entry) -> std::optional<std::string> {
        const Value* v = BookData::Find(data, entry);
        if (!v) return std::nullopt;
        std::optional<std::string> key = GetLocale(*v);
        if (key && key->empty()) return std::nullopt;
        return key;
    };

    // The left and right page pictures.
    for (bool left : {true, false}) {
        std::optional<std::string> key = keyOf(left ? "left_page" : "right_page");
        if (!key) continue;
        assets->Register<TexturePtr>(this, *key, [this, left](TexturePtr texture) {
            Player* owner = player.Get();
            if (!owner || !AsPtr(owner->flipBook())) return;
            if (!texture) {
                // Released: drop it from a copy that exists, make none for it.
                if (const auto& page = left ? leftPage : rightPage) page->SetMainTexture(nullptr);
                return;
            }
            // Clamping keeps filtering at the page border from blending in texels of the opposite
            // edge.
            texture->SetWrapMode(Engine::TextureWrapMode::Clamp);
            std::shared_ptr<Engine::Material> page = left ? LeftPage() : RightPage();
            if (!page) return;
            page->SetMainTextureScale(Engine::Vector2(1.0f, 1.0f));
            page->SetMainTexture(texture);
        });
        assets->SetResourceTag(*key, "page");
    }

    // The text layers: one picture spans the spread, each page shows its half.
    std::optional<std::string> text = keyOf("text");
    std::optional<std::string> karaoke = keyOf("karaoke");
    std::optional<std::string> active = keyOf("active");
    // The karaoke and active layers are bound only together with a text layer; without "text"
    // their keys are ignored.
    if (!text) return;
    // Settled once from the layers present and given to every callback, so the textures may arrive
    // in any order and still set the same shader.
    std::string shader = !karaoke ? "FlipBook/PageText" : active ? "FlipBook/PageKaraokeActive" : "FlipBook/PageKaraoke";

    enum class Layer { Text, Karaoke, Active };
    auto bind = [&](const std::string& key, Layer layer) {
        // `shader` and `layer` are captured by value because the callback can run after this
        // function has returned and its locals are gone.
        assets->Register<TexturePtr>(this, key, [this, shader, layer](TexturePtr texture) {
            Player* owner = player.Get();
            if (!owner || !AsPtr(owner->flipBook())) return;
            const char* property = layer == Layer::Text ? "_TextTex" : layer == Layer::Karaoke ? "_KaraokeTex" : "_ActiveTex";
            if (!texture) {
                for (const auto& page : {leftPage, rightPage})
                    if (page) page->SetTexture(property, nullptr);
                return;
            }
            // Point filtering reads texels unblended, so neighbouring values in the karaoke
            // picture do not mix.
            if (layer == Layer::Karaoke) texture->SetFilterMode(Engine::FilterMode::Point);
            Engine::Shader* pageShader = Engine::Shader::Find(shader);
            for (bool left : {true, false}) {
                std::shared_ptr<Engine::Material> page = left ? LeftPage() : RightPage();
                if (!page) continue;
                if (pageShader) page->SetShader(pageShader);
                page->SetTexture(property, texture);
                // The scale of 0.5 and the offset make the left page sample u from 0 to 0.5 and
                // the right page from 0.5 to 1. The middle of the right page, u = 0.5, reads 0.5 *
                // 0.5 + 0.5 = 0.75.
                page->SetTextureScale(property, Engine::Vector2(0.5f, 1.0f));
                page->SetTextureOffset(property, Engine::Vector2(left ? 0.0f : 0.5f, 0.0f));
                if (layer == Layer::Karaoke) {
                    page->SetFloat("_Index", 1.0f);
                    page->SetFloat("_From", 0.0f);
                    page->SetFloat("_To", 0.0f);
                } else if (layer == Layer::Active) {
                    page->SetFloat("_Active", -1.0f);
                }
            }
        });
        assets->SetResourceTag(key, "page");
    };
    bind(*text, Layer::Text);
    if (karaoke) bind(*karaoke, Layer::Karaoke);
    if (active) bind(*active, Layer::Active);
}

void Scene::BindPopupButtonPictures() {
    Player* pl = player.Get();
    AssetsManager* assets = pl ? AsPtr(pl->assetsManager()) : nullptr;
    Project* p = project.Get();
    // Read from the project's raw data and not from its Scene objects, because a popup scene later
    // in the list may not have been created yet.
    ListPtr scenesData = p ? BookData::List(p->data, "scenes") : nullptr;
    if (!assets || !scenesData) return;
    for (int32_t sceneId : popupActionSceneIds_) {
        if (sceneId < 0) continue;
        for (const Value& entry : *scenesData) {
            if (!entry.IsMap() || BookData::Int(entry.AsMap(), "id", 0) != sceneId) continue;
            std::string key = BookData::String(entry.AsMap(), "popup-button");
            if (!key.empty()) {
                assets->Register<TexturePtr, int32_t>(
                    this, key,
                    std::function<void(TexturePtr, int32_t)>([this](TexturePtr texture, int32_t popupId) {
                        if (UI::PopupButtons* buttons = PopupButtonsOf(player.Get()))
                            buttons->SetTexture(popupId, std::move(texture));
                    }),
                    sceneId);
            }
            // The first entry with the id decides, even when it names no button picture.
            break;
        }
    }
}

void Scene::AttachPopup() {
    std::string name = BookData::String(data, "popup");
    if (!PopupFactory::ClassName(name)) return;
    IScenePopup* created = PopupFactory::Create(name, *gameObject());
    if (!created) return;
    // The link is stored and the scene handed over before Initialize, so the popup can use its
    // scene there.
    popup = created;
    created->SetScene(this);
    created->Initialize();
}

void Scene::PreparePlaying() {
    Reset();
    // Only scenes of the remaining types reset the button row. Menus, HUD scenes and popups leave
    // it as it stands.
    if (type != Type::MainMenu && type != Type::HUD && type != Type::HUDPopup && type != Type::Popup)
        if (UI::PopupButtons* buttons = PopupButtonsOf(player.Get())) buttons->ResetAll();
    // Has to follow Reset, which restores each node's own values without passing them down the
    // tree.
    Node::UpdateChildrenVisibility(this);
    if (IScenePopup* p = popup.Get()) p->PreparePlaying();
    if (RenderOrderManager* orders = OrderManagerOf(player.Get())) orders->UpdateAll();
    if (Player* pl = player.Get()) {
        // A copy: an add-on may enable or disable others while it runs.
        auto addons = pl->addons();
        for (const auto& addon : addons)
            if (BaseAddon* a = AsPtr(addon)) a->SceneInitialize(this);
    }
}

// Goes through the top-level actions only; nested ones are left to their parents. The local copy
// keeps an action alive should its own call remove it from the list.
void Scene::AwakeActions() {
    for (std::size_t i = 0; i < actions.size(); ++i)
        if (ActionPtr a = actions[i]) a->Awake();
}

void Scene::StartPlaying() {
    for (std::size_t i = 0; i < actions.size(); ++i)
        if (ActionPtr a = actions[i]) a->AutoStart();
    if (IScenePopup* p = popup.Get()) p->StartPlaying();
}

void Scene::StopPlaying() {
    for (std::size_t i = 0; i < actions.size(); ++i)
        if (ActionPtr a = actions[i]) a->ResetAction();
    UpdateRenderHierarchy();
    if (IScenePopup* p = popup.Get()) p->StopPlaying();
    if (Player* pl = player.Get()) {
        // Popups and HUD popups have a HUD of their own, so the hint is hidden on the one that
        // belongs to this scene.
        auto* hud = (type == Type::Popup || type == Type::HUDPopup) ? AsPtr(pl->setup.popupHud) : AsPtr(pl->setup.hud);
        if (hud) hud->HideHint();
    }
    Tween::Stop(Tween::TagList{"scene-" + std::to_string(id), tweenSceneTag});
}

void Scene::Reset() {
    BaseBehaviour::Reset();
    if (IScenePopup* p = popup.Get()) p->Reset();
    for (std::size_t i = 0; i < actions.size(); ++i)
        if (ActionPtr a = actions[i]) a->ResetAction();
    // Comes last, so the numbering and render order describe the tree as the resets leave it.
    UpdateRenderHierarchy();
}

void Scene::UpdateRenderHierarchy() {
    UpdateHierarchyOrder();
    RenderOrderManager* orders = OrderManagerOf(player.Get());
    if (!orders) return;
    // A copy: moving a node may change the list.
    BehaviourList top = children;
    for (const auto& node : top) orders->UpdateHierarchy(node.Get());
}

void Scene::HideHUDPanels() {
    // The scene's own hudPanels acts only as a switch here; the panels that are hidden come from
    // the project's HUD scene.
    if (!hudPanels) return;
    Project* p = project.Get();
    Scene* hudScene = p ? p->hudScene.Get() : nullptr;
    if (!hudScene || !hudScene->hudPanels) return;
    // A copy: hiding a panel may change the list.
    std::vector<Engine::Ref<IHUDPanel>> panels = *hudScene->hudPanels;
    for (const auto& ref : panels)
        if (IHUDPanel* panel = ref.Get()) panel->Hide();
}

void Scene::SetIsPaused(bool value) {
    // An unchanged value returns early, so repeated calls do not pause or unpause the actions
    // twice.
    if (value == paused) return;
    paused = value;
    for (std::size_t i = 0; i < allSceneActions.size(); ++i) {
        ActionPtr a = allSceneActions[i];
        if (!a) continue;
        if (value) a->Pause();
        else a->Unpause();
    }
}

// Numbers the nodes in pre-order from 0 and tells each mesh its own number and its parent's. For A
// with children B and C, followed by D, the numbers are A 0, B 1, C 2, D 3. Top-level nodes report
// parent 0, the same value that children of the first node report. A node without a mesh still
// uses up a number.
void Scene::UpdateHierarchyOrder() {
    struct Item {
        BaseBehaviour* node;
        int32_t parentNumber;
    };
    std::vector<Item> stack;
    // Pushed in reverse, so the first child is popped first and siblings keep their array order.
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (BaseBehaviour* c = it->Get()) stack.push_back({c, 0});
    int32_t next = 0;
    while (!stack.empty()) {
        Item item = stack.back();
        stack.pop_back();
        const int32_t number = next++;
        if (INodeMesh* mesh = item.node->nodeMesh.Get()) mesh->SetHierarchyIndices(number, item.parentNumber);
        for (auto it = item.node->children.rbegin(); it != item.node->children.rend(); ++it)
            if (BaseBehaviour* c = it->Get()) stack.push_back({c, number});
    }
}

// Makes the scene's own copy of the book's default material on first use, so its pictures do not
// change the default that other scenes copy. Gives null while there is no flip book, even if a
// copy already exists, so callers must test the result.
std::shared_ptr<Engine::Material> Scene::LeftPage() {
    Player* pl = player.Get();
    IFlipBook* book = pl ? AsPtr(pl->flipBook()) : nullptr;
    if (!book) return nullptr;
    if (!leftPage)
        if (auto def = book->defaultLeftPage()) leftPage = std::make_shared<Engine::Material>(*def);
    return leftPage;
}

std::shared_ptr<Engine::Material> Scene::RightPage() {
    Player* pl = player.Get();
    IFlipBook* book = pl ? AsPtr(pl->flipBook()) : nullptr;
    if (!book) return nullptr;
    if (!rightPage)
        if (auto def = book->defaultRightPage()) rightPage = std::make_shared<Engine::Material>(*def);
    return rightPage;
}

void Scene::SetRendererSortingOrder(int32_t value) {
    if (value == rendererSortingOrder) return;
    // Stored before the popup is told, so a popup that reads the scene's value during the call
    // sees the new one.
    rendererSortingOrder = value;
    if (IScenePopup* p = popup.Get()) p->UpdateRenderOrder(value);
}

void Scene::Update() {
    // By index and through a copy: an action may add actions or stop the scene while it ticks.
    for (std::size_t i = 0; i < allSceneActions.size(); ++i)
        if (ActionPtr a = allSceneActions[i]) a->Update();
}

void Scene::OnEnable() {
    if (type != Type::Popup) return;
    if (RenderOrderManager* orders = OrderManagerOf(player.Get())) {
        // Registered first, so the manager already knows the scene when asked to position it.
        // OnDisable undoes the registration under the same type test.
        orders->Register(this);
        orders->UpdatePosition(this);
    }
}

void Scene::OnDisable() {
    if (type == Type::Popup)
        if (RenderOrderManager* orders = OrderManagerOf(player.Get())) orders->UnRegister(this);
    // Empties the map but keeps the optional set, so a later AR texture finds no materials to
    // change.
    if (defaultArTextureMaterials) defaultArTextureMaterials->clear();
}

void Scene::OnDestroy() {
    // Gives up the scene's share only; a material still held elsewhere lives on until that holder
    // lets go.
    leftPage.reset();
    rightPage.reset();
}

}  // namespace ZozuVeradi
