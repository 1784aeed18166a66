/*
 * Builds the scene tree of a book from its data, decides which scenes count as pages, and resolves
 * numeric ids to objects and actions. Initialize creates the scenes in data order, computes the
 * page list, prepares the actions and finally binds the textures of a 3D book. The page list
 * depends on the player's locale, reading mode and rating state, so it stays a snapshot until
 * UpdatePages runs again. Nodes, scenes and actions share one id table, where an entry holds
 * either an object or a weak link to an action.
 */
#include "player/tree/Project.h"

#include <algorithm>
#include <cstddef>
#include <typeinfo>
#include <utility>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/Texture2D.h"
#include "player/assets/AssetsManager.h"
#include "player/tree/BookData.h"
#include "player/switch/IFlipBook.h"
#include "player/tree/Node.h"
#include "player/Player.h"
#include "player/PlayerStoreBinding.h"
#include "player/tree/Scene.h"
#include "player/actions/BaseAction.h"
#include "player/components/PagesPanelComponent.h"

namespace ZozuVeradi {

namespace {
// The player's links may be plain pointers or Refs.
template <class T>
T* AsPtr(T* p) { return p; }
template <class T>
T* AsPtr(const Engine::Ref<T>& r) { return r.Get(); }

}  // namespace

void Project::Initialize() {
    // The player's own link is still empty while the project is being made.
    project = this;
    // Walked before any scene is created, because a scene may remove "nodes" from its data while
    // it initializes.
    if (BookData::Audit* audit = BookData::Audit::Active()) [[unlikely]]
        audit->Walk(data);
    uuid = BookData::String(data, "uuid");
    std::string kind = BookData::String(data, "type");
    if (kind == "3d") type = ProjectType::ThreeD;
    else type = ProjectType::TwoD;
    IsAugmentedReality = BookData::Bool(data, "augmented", false);

    if (ListPtr list = BookData::List(data, "scenes")) {
        for (std::size_t i = 0; i < list->size(); ++i) {
            Value item = (*list)[i];
            if (!item.IsMap()) continue;
            Scene* s = CreateChild<Scene>(item.AsMap());
            if (!s) continue;
            // Skipped entries leave no gap, so an index into `scenes` can be lower than the index
            // of the same scene in the data.
            scenes.emplace_back(s);
            children.emplace_back(s);
            // The last scene of each special type wins: with two "hud" scenes, hudScene ends up as
            // the second.
            switch (s->type) {
                case Scene::Type::HUDPopup: hudPopupScene = s; break;
                case Scene::Type::HUD: hudScene = s; break;
                case Scene::Type::MainMenu: mainMenuScene = s; break;
                default: break;
            }
            s->UpdateHierarchyOrder();
            // The id table is sized for the whole book once the first scene shows how many ids
            // a scene brings, rather than growing step by step. Bounded: a guess from one
            // scene must not let a small book claim a large table.
            if (i == 0 && list->size() > 1) {
                // If the first scene brings 300 ids and the list has 20 entries, 6000 are
                // reserved; 5000 ids and 40 entries would ask for 200000 and are held to 65536.
                constexpr std::size_t kMostReserved = std::size_t{1} << 16;
                references.reserve(std::min(kMostReserved, references.size() * list->size()));
            }
        }
    }

    UpdatePages();

    // Targets are resolved through `references`, so only once every scene exists.
    if (!player || !player->setup.postInitializeScenes) {
        // Under postInitializeScenes the nodes do not exist yet, so Scene::InitChildren prepares
        // the actions after creating them.
        for (const auto& ref : scenes) {
            Scene* s = ref.Get();
            if (!s) continue;
            for (std::size_t i = 0; i < s->actions.size(); ++i)
                if (s->actions[i]) s->actions[i]->Prepare();
        }
    }

    BindBookTextures();
}

// The tests run from general to specific, and the first failure decides. A scene with locales "en"
// and "fr" is no page for a player set to "de", whatever its type or filter.
bool Project::IsPage(const Scene& s) const {
    if (!s.isEnabled) return false;
    const std::string locale = player ? player->locale() : std::string("default");
    if (s.locales && !s.locales->contains(locale)) return false;
    switch (s.type) {
        case Scene::Type::MainMenu:
        case Scene::Type::HUD:
        case Scene::Type::HUDPopup:
        case Scene::Type::Popup: return false;
        default: break;
    }
    // Without a player readMyself counts as false, so ReadToMe scenes pass. Both rating filters
    // need a store binding and fail without one, so neither kind of rating scene becomes a page
    // then.
    const bool readMyself = player && player->readMyself();
    PlayerStoreBinding* binding = player ? AsPtr(player->setup.playerStoreBinding) : nullptr;
    switch (s.filter) {
        case Scene::Filter::All: return true;
        case Scene::Filter::ReadToMe: return !readMyself;
        case Scene::Filter::ReadMySelf: return readMyself;
        case Scene::Filter::RateBefore: return binding && !binding->IsRated();
        case Scene::Filter::RateAfter: return binding && binding->IsRated();
    }
    return false;
}

void Project::UpdatePages() {
    Engine::Log::Info("Player current locale " + (player ? player->locale() : std::string("default")));
    pages.clear();
    for (const auto& ref : scenes)
        if (Scene* s = ref.Get(); s && IsPage(*s)) pages.emplace_back(s);

    // `pages` is already complete here, so it is valid even without a player; only the parts that
    // display it are skipped.
    Player* p = player.Get();
    if (!p) return;
    if (IFlipBook* book = AsPtr(p->flipBook())) book->UpdatePages();
    if (Engine::GameObject* go = p->gameObject())
        for (Components::PagesPanelComponent* panel : go->GetComponentsInChildren<Components::PagesPanelComponent>(false))
            if (panel->isActiveAndEnabled()) panel->updateRequired = true;
    p->UpdateHudState();
    if (p->state()) {
        Value ids = Value::NewList(pages.size());
        for (const auto& ref : pages)
            if (Scene* s = ref.Get()) ids.AsList()->push_back(Value(s->id));
        p->state()->Set("pages", ids);
    }
}

void Project::BindBookTextures() {
    MapPtr settings = BookData::Map(data, "settings");
    if (!settings || !Is3D()) return;
    Player* p = player.Get();
    AssetsManager* assets = p ? AsPtr(p->assetsManager()) : nullptr;
    if (!assets) return;

    using Setter = void (IFlipBook::*)(std::shared_ptr<Engine::Texture>);
    // Each pair ties a key of "settings" to the flip book setter that receives its texture, so
    // another surface needs only another row.
    static constexpr std::pair<const char*, Setter> kBindings[] = {
        {"cover-front", &IFlipBook::SetCoverLeft},
        {"cover-back", &IFlipBook::SetCoverRight},
        {"cover-inside-left", &IFlipBook::SetCoverInsideLeft},
        {"cover-inside-right", &IFlipBook::SetCoverInsideRight},
        {"cover-binding", &IFlipBook::SetCoverBinding},
        {"cover-page-side", &IFlipBook::SetPageSide},
        {"background", &IFlipBook::SetBackground},
        {"table", &IFlipBook::SetTable},
        {"floor", &IFlipBook::SetFloor},
    };
    for (const auto& [entry, setter] : kBindings) {
        const Value* v = BookData::Find(settings, entry);
        if (!v) continue;
        std::string key;
        // The value is either one asset key for all languages or a map by locale. With {"en": "a",
        // "default": "b"}, "fr" takes "b"; an empty string for the locale also falls back to
        // "default", unlike in Scene::GetLocale.
        if (v->IsString()) {
            key = v->ToStdString();
        } else if (v->IsMap()) {
            const MapPtr& byLocale = v->AsMap();
            std::string local = BookData::String(byLocale, p->locale());
            if (!local.empty()) key = std::move(local);
            else if (BookData::IsString(byLocale, "default")) key = BookData::String(byLocale, "default");
        }
        if (key.empty()) continue;
        Setter set = setter;
        // The callback looks up the player and flip book each time a texture is delivered, so a
        // texture that arrives while there is no book is dropped.
        assets->Register<std::shared_ptr<Engine::Texture2D>>(
            this, key, [this, set](std::shared_ptr<Engine::Texture2D> texture) {
                Player* owner = player.Get();
                if (IFlipBook* book = owner ? AsPtr(owner->flipBook()) : nullptr) (book->*set)(std::move(texture));
            });
    }
}

void Project::RegisterObject(int32_t objectId, BaseBehaviour* object) {
    if (!object) return;
    // An id already taken keeps its first object (or the action that holds it).
    references.TryEmplace(objectId, Reference{Engine::Ref<BaseBehaviour>(object), {}});
}

// The whole entry is replaced: once action 7 is registered over object 7, GetObject(7) gives null.
// The link is weak, so the table alone does not keep an action alive.
void Project::RegisterAction(int32_t actionId, const std::shared_ptr<Actions::BaseAction>& action) {
    if (!action) return;
    references.Assign(actionId, Reference{{}, action});
}

BaseBehaviour* Project::GetObject(int32_t objectId) const {
    const Reference* r = references.Find(objectId);
    return r ? r->object.Get() : nullptr;
}

Node* Project::GetNode(int32_t objectId) const {
    // typeid on a null pointer's target would throw, hence the null test first. Subclasses of Node
    // fail the exact match and go through the cast, which also passes null along.
    BaseBehaviour* object = GetObject(objectId);
    // Nearly every object is a plain node: told by its type before any cast.
    if (object && typeid(*object) == typeid(Node)) return static_cast<Node*>(object);
    return dynamic_cast<Node*>(object);
}

Scene* Project::GetScene(int32_t objectId) const { return dynamic_cast<Scene*>(GetObject(objectId)); }

std::shared_ptr<Actions::BaseAction> Project::GetAction(int32_t actionId) const {
    const Reference* r = references.Find(actionId);
    return r ? r->action.lock() : nullptr;
}

}  // namespace ZozuVeradi
