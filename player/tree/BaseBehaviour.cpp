/*
 * Turns tables of decoded book data into a tree of live objects. MakeChild creates and links one
 * object, then its Initialize makes the components and the child nodes, which come back through
 * MakeChild, so one call builds a whole subtree depth first. Links and data have to be in place
 * before Initialize, because components take their services from them and deeper objects copy
 * them. Reset later walks the same tree and puts it back into the state that `data` describes.
 */
#include "player/tree/BaseBehaviour.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <typeinfo>
#include <utility>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "foundation/extensions/QuaternionExtensions.h"
#include "player/assets/AssetsManager.h"
#include "player/tree/BookData.h"
#include "player/tree/ComponentFactory.h"
#include "player/tree/Node.h"
#include "player/tree/INodeMesh.h"
#include "player/IRenderOrder.h"
#include "player/Player.h"
#include "player/tree/Project.h"
#include "player/RenderOrderManager.h"
#include "player/tree/Scene.h"
#include "player/components/BaseComponent.h"

namespace ZozuVeradi {

BaseBehaviour::BaseBehaviour() = default;
BaseBehaviour::~BaseBehaviour() = default;

template <>
Node* BaseBehaviour::CreateChild<Node>(const MapPtr& h) {
    return static_cast<Node*>(MakeChild(h, ChildKind::Node));
}

template <>
Scene* BaseBehaviour::CreateChild<Scene>(const MapPtr& h) {
    return static_cast<Scene*>(MakeChild(h, ChildKind::Scene));
}

template <>
Project* BaseBehaviour::CreateChild<Project>(const MapPtr& h) {
    return static_cast<Project*>(MakeChild(h, ChildKind::Project));
}

// The table comes by value so that its reference can be moved into the child at the end. A null
// table gives null with no log line.
BaseBehaviour* BaseBehaviour::MakeChild(MapPtr h, ChildKind kind) {
    if (!h) return nullptr;
    const char* className = kind == ChildKind::Node ? "Node" : kind == ChildKind::Scene ? "Scene" : "Project";
    std::string name = BookData::String(h, "name");
    if (name.empty()) name = className;

    // The root of the build has depth 0, so an object at 128 is still made and a child of it, at
    // 129, is refused. The check comes before anything is created, so a refused table leaves no
    // empty object behind.
    if (depth_ + 1 > MAX_DEPTH) {
        Engine::Log::Error("Book data nested too deeply: " + std::string(className) + " \"" + name + "\" (id " +
                           std::to_string(BookData::Int(h, "id", 0)) + ") is left out with everything below it");
        return nullptr;
    }

    Engine::GameObject* go = Engine::GameObject::Create(std::move(name), transform());
    // A scene stays hidden and idle until it is shown.
    if (kind == ChildKind::Scene) go->SetActive(false);

    BaseBehaviour* child = nullptr;
    switch (kind) {
        case ChildKind::Node: child = go->AddComponent<Node>(); break;
        case ChildKind::Scene: child = go->AddComponent<Scene>(); break;
        case ChildKind::Project: child = go->AddComponent<Project>(); break;
    }
    // These links precede Initialize, which hands player and scene to the components through
    // Context() and whose child nodes copy them from here.
    child->depth_ = depth_ + 1;
    child->id = BookData::Int(h, "id", 0);
    child->parent = this;
    child->player = player;
    child->project = project;
    // A scene is its own scene; an object directly below one gets that scene, and deeper nodes
    // inherit the reference from their parent.
    if (kind == ChildKind::Scene) child->scene = static_cast<Scene*>(child);
    // Most parents are plain nodes, told apart from a scene without a cast.
    else if (typeid(*this) == typeid(Node)) child->scene = scene;
    else if (typeid(*this) == typeid(Scene)) child->scene = static_cast<Scene*>(this);
    else if (auto* self = dynamic_cast<Scene*>(this)) child->scene = self;
    else child->scene = scene;

    child->data = std::move(h);
    child->Initialize();

    // Registered after its subtree: for node 5 holding node 6, id 6 is entered first. While a
    // component initialises, its own node has not been registered by this call yet.
    if (Project* p = project.Get()) p->RegisterObject(child->id, child);
    return child;
}

// Components come first, so during their Initialize the child nodes from `nodes` do not exist yet.
void BaseBehaviour::Initialize() {
    if (!data) return;
    if (MapPtr table = BookData::Map(data, "components")) CreateComponents(table);
    if (ListPtr nodes = BookData::List(data, "nodes")) CreateNodes(nodes);
}

void BaseBehaviour::CreateComponents(const MapPtr& table) {
    components.reserve(table->size());
    // Entries are taken from a copy of the pairs (values are shared), so a component that
    // edits the table while it initialises cannot upset the walk. Most tables hold a few
    // entries: those are copied onto the stack.
    constexpr std::size_t kInline = 4;
    std::array<ValueMap::Entry, kInline> inlineEntries;
    std::vector<ValueMap::Entry> heapEntries;
    std::span<const ValueMap::Entry> entries;
    if (table->size() <= kInline) {
        std::copy(table->begin(), table->end(), inlineEntries.begin());
        entries = std::span<const ValueMap::Entry>(inlineEntries.data(), table->size());
    } else {
        heapEntries.assign(table->begin(), table->end());
        entries = heapEntries;
    }
    Node* asNode = typeid(*this) == typeid(Node) ? static_cast<Node*>(this) : dynamic_cast<Node*>(this);
    const SharedBookContext context = Context();
    BookData::NoteReadAll(table);
    for (const auto& [key, value] : entries) {
        if (value.IsNull()) continue;
        std::string typeName = key.IsString() ? key.ToStdString() : key.ToString();
        if (BookData::Audit* audit = BookData::Audit::Active()) [[unlikely]] {
            if (!ComponentFactory::Find(typeName))
                audit->UnknownComponent(*table, typeName);
            else if (!ComponentFactory::IsRegistered(typeName))
                audit->Add(BookData::Audit::Severity::Warning, table.get(), typeName,
                           "component \"" + typeName + "\" is not built yet (left out)");
            // What a component left out holds is told by that one finding.
            if (value.IsMap() && value.AsMap() && !ComponentFactory::IsRegistered(typeName))
                audit->LeftOut(*value.AsMap());
        }
        Components::BaseComponent* component = ComponentFactory::Create(*this, typeName);
        if (!component) continue;
        component->node = asNode;
        component->context = context;
        // Settings that are not a map arrive as a null pointer. The component joins the list only
        // afterwards, so Get cannot find it there while it initialises.
        component->Initialize(value.IsMap() ? value.AsMap() : MapPtr());
        components.emplace_back(component);
    }
    // Removed from the shared table itself, so later reads through `data` no longer see the mesh
    // settings. The copied pairs keep the value alive until this method returns.
    table->Remove("mesh");
}

void BaseBehaviour::CreateNodes(const ListPtr& nodes) {
    children.reserve(children.size() + nodes->size());
    transform()->ReserveChildren(transform()->childCount() + nodes->size());
    // By index: the list is shared with the decoded tree and read afresh at each step.
    for (std::size_t i = 0; i < nodes->size(); ++i) {
        const Value& item = (*nodes)[i];
        if (!item.IsMap()) continue;
        // The one reference the node keeps as its data; `item` is not read once it is made.
        if (auto* child = static_cast<Node*>(MakeChild(MapPtr(item.AsMap()), ChildKind::Node)))
            children.emplace_back(child);
    }
}

// The transform is restored first, so that components, children and the render-order update work
// from the restored position. A missing key gives position 0, scale 1 or rotation 0.
void BaseBehaviour::Reset() {
    Engine::Transform* t = transform();
    t->SetLocalPosition(BookData::Vector3(data, "position", Engine::Vector3::zero));
    t->SetLocalScale(BookData::Vector3(data, "scale", Engine::Vector3::one));
    SetLocalRotation(BookData::Vector3(data, "rotation", Engine::Vector3::zero));

    // By index with the size read anew each round, so a Reset that appends entries does not
    // invalidate the loop; entries whose object is gone are skipped.
    for (std::size_t i = 0; i < components.size(); ++i)
        if (Components::BaseComponent* c = components[i].Get()) c->Reset();
    for (std::size_t i = 0; i < children.size(); ++i)
        if (BaseBehaviour* c = children[i].Get()) c->Reset();

    if (INodeMesh* mesh = nodeMesh.Get()) {
        Player* p = player.Get();
        if (auto* orders = p ? dynamic_cast<RenderOrderManager*>(p->renderOrderManager()) : nullptr)
            if (auto* item = dynamic_cast<IRenderOrder*>(mesh)) orders->UpdatePosition(item);
    }

    if (instantiatedChildren) {
        // Moved out and cleared before any Destroy, so code that runs during destruction and
        // touches instantiatedChildren cannot disturb this loop.
        std::vector<Engine::Ref<BaseBehaviour>> copies = std::move(*instantiatedChildren);
        instantiatedChildren.reset();
        for (const auto& copy : copies)
            if (BaseBehaviour* c = copy.Get()) Engine::Destroy(c->gameObject());
    }
}

SharedBookContext BaseBehaviour::ContextOf(Player* player, Scene* scene) {
    // While a scene builds, its one context for the build (the same services).
    if (const SharedBookContext* built = scene ? scene->BuildContext(player) : nullptr) return *built;
    BookContext context;
    if (player) {
        context.assets = player->assetsManager();
        context.audio = player->audioManager();
        context.renderOrder = player->renderOrderManager();
        context.materials = player->setup.materialPool.Get();
        context.locale = player->locale();
        context.fonts = player->setup.fonts;
        context.sceneAudioGroup = player->setup.sceneAudioGroup;
        context.popupAudioGroup = player->setup.popupAudioGroup;
        context.arDefaultPainting = player->setup.arDefaultPainting;
    }
    if (scene) context.tweenScope = scene->tweenSceneTag;
    return SharedBookContext(std::move(context));
}

std::vector<BaseBehaviour*> BaseBehaviour::ChildrenEnumerator() const {
    std::vector<BaseBehaviour*> out;
    // Explicit stack: pre-order, children in array order.
    std::vector<const BaseBehaviour*> stack{this};
    // Runs beside `stack`: next[k] is the index of the next child to visit in stack[k]. With
    // children A (holding B) and C, the output is A, B, C.
    std::vector<std::size_t> next{0};
    while (!stack.empty()) {
        const BaseBehaviour* top = stack.back();
        std::size_t& i = next.back();
        if (i >= top->children.size()) {
            stack.pop_back();
            next.pop_back();
            continue;
        }
        // `i` refers into `next`, so it must be advanced before the push_back below, which may
        // reallocate.
        BaseBehaviour* child = top->children[i++].Get();
        if (!child) continue;
        out.push_back(child);
        stack.push_back(child);
        next.push_back(0);
    }
    return out;
}

void BaseBehaviour::SetLocalRotation(const Engine::Vector3& rotation) {
    // The book's angles are kept as given, because localRotation() reports them in that convention
    // while the transform receives only the converted ones.
    _localRotation = rotation;
    transform()->SetLocalEulerAngles(
        QuaternionExtensions::ThreeJsToEngineEuler(rotation, QuaternionExtensions::RotSeq::xyz));
}

}  // namespace ZozuVeradi
