/*
 * Plays animations of two kinds on one clock: keyed tracks that move, turn, scale or fade nodes,
 * and frame-by-frame data loaded as an asset that poses the meshes of named child nodes. Prepare
 * builds the tracks or requests the asset, and Reset binds either kind to its nodes; an asset that
 * arrives later is bound on delivery. Play runs a linear tween whose value is the current time and
 * feeds it to SetTime, which applies the tracks and picks the frame through SetFrame. The tracks
 * keep the poses found by Play, and these are put back when a run completes. `tween` holds the
 * current run, and starting, pausing, stopping, disabling or destroying all let go of it through
 * StopTween.
 */
#include "player/components/TimelineComponent.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/math/Mathf.h"
#include "player/RenderOrderManager.h"
#include "player/tree/BookData.h"
#include "player/tree/Node.h"
#include "player/tree/Project.h"
#include "player/tree/Scene.h"
#include "player/components/CameraComponent.h"
#include "player/components/MeshComponent.h"

namespace ZozuVeradi::Components {

namespace {

// Rotation keys are in radians while the transform takes Euler angles in degrees: 1.5708 becomes
// 90.
constexpr float kRadiansToDegrees = 57.29578f;

// A key's or a frame's number: integers, floats and doubles; anything else (and anything not
// finite, which would poison every later value) reads as 0.
float Number(const Value& v) {
    if (!v.IsNumber()) return 0.0f;
    const double d = v.ToDouble();
    if (!std::isfinite(d)) return 0.0f;
    return static_cast<float>(d);
}

// Vector3's own == has a tolerance; a small step of an animation must still be written.
bool Exactly(const Engine::Vector3& a, const Engine::Vector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

int32_t ClampToInt32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

struct EaseName {
    std::string_view name;
    TimelineComponent::EaseFunction fn;
};

const EaseName kEaseNames[] = {
    {"None", &TimelineComponent::easyNone},
    {"Power0.easeNone", &Tween::Ease::linear},
    {"Power1.easeIn", &Tween::Ease::easeInQuad},
    {"Power1.easeOut", &Tween::Ease::easeOutQuad},
    {"Power1.easeInOut", &Tween::Ease::easeInOutQuad},
    {"Power2.easeIn", &Tween::Ease::easeInCubic},
    {"Power2.easeOut", &Tween::Ease::easeOutCubic},
    {"Power2.easeInOut", &Tween::Ease::easeInOutCubic},
    {"Power3.easeIn", &Tween::Ease::easeInQuart},
    {"Power3.easeOut", &Tween::Ease::easeOutQuart},
    {"Power3.easeInOut", &Tween::Ease::easeInOutQuart},
    {"Power4.easeIn", &Tween::Ease::easeInQuint},
    {"Power4.easeOut", &Tween::Ease::easeOutQuint},
    {"Power4.easeInOut", &Tween::Ease::easeInOutQuint},
    {"Back.easeIn", &Tween::Ease::easeInBack},
    {"Back.easeOut", &Tween::Ease::easeOutBack},
    {"Back.easeInOut", &Tween::Ease::easeInOutBack},
    {"Elastic.easeIn", &Tween::Ease::easeInElastic},
    {"Elastic.easeOut", &Tween::Ease::easeOutElastic},
    {"Elastic.easeInOut", &Tween::Ease::easeInOutElastic},
    {"Bounce.easeIn", &Tween::Ease::easeInBounce},
    {"Bounce.easeOut", &Tween::Ease::easeOutBounce},
    {"Bounce.easeInOut", &Tween::Ease::easeInOutBounce},
    {"Circ.easeIn", &Tween::Ease::easeInCirc},
    {"Circ.easeOut", &Tween::Ease::easeOutCirc},
    {"Circ.easeInOut", &Tween::Ease::easeInOutCirc},
    {"Expo.easeIn", &Tween::Ease::easeInExpo},
    {"Expo.easeOut", &Tween::Ease::easeOutExpo},
    {"Expo.easeInOut", &Tween::Ease::easeInOutExpo},
    {"Sine.easeIn", &Tween::Ease::easeInSine},
    {"Sine.easeOut", &Tween::Ease::easeOutSine},
    {"Sine.easeInOut", &Tween::Ease::easeInOutSine},
};

using Track = TimelineComponent::Timeline;

// The transform writers change only the copy held in the track; ApplyTrack loads that copy
// beforehand and writes back what differs. A new transform property needs a writer here and an
// entry in `kWriters`.
void WritePositionX(Track& t, float v) { t.position.x = v; }
void WritePositionY(Track& t, float v) { t.position.y = v; }
void WritePositionZ(Track& t, float v) { t.position.z = v; }
void WriteRotationX(Track& t, float v) { t.rotation.x = v * kRadiansToDegrees; }
void WriteRotationY(Track& t, float v) { t.rotation.y = v * kRadiansToDegrees; }
void WriteRotationZ(Track& t, float v) { t.rotation.z = v * kRadiansToDegrees; }
void WriteScaleX(Track& t, float v) { t.scale.x = v; }
void WriteScaleY(Track& t, float v) { t.scale.y = v; }
void WriteScaleZ(Track& t, float v) { t.scale.z = v; }
// Opacity has no copy in the track and goes straight to the node. The default is set to 1 before
// the animated value is applied.
void WriteOpacity(Track& t, float v) {
    if (Node* n = t.target.Get()) {
        n->SetDefaultOpacity(1.0f);
        n->SetOpacity(v);
    }
}
// Stands in for unknown property names, so a track has a callback to run and its node stays
// unchanged.
void WriteNothing(Track&, float) {}

struct Writer {
    std::string_view key;
    Track::UpdateCallback fn;
};

const Writer kWriters[] = {
    {"position.x", &WritePositionX}, {"position.y", &WritePositionY}, {"position.z", &WritePositionZ},
    {"rotation.x", &WriteRotationX}, {"rotation.y", &WriteRotationY}, {"rotation.z", &WriteRotationZ},
    {"scale.x", &WriteScaleX},       {"scale.y", &WriteScaleY},       {"scale.z", &WriteScaleZ},
    {"_opacity", &WriteOpacity},
};

// The keys of one property, in time order; entries that are not lists are no keys.
std::vector<TimelineKey> ReadKeys(const ValueList& list) {
    std::vector<TimelineKey> keys;
    keys.reserve(list.size());
    for (const Value& entry : list) {
        // A key is a list read by position: ease name, time, value. A list that stops early leaves
        // the time or value at 0.
        if (!entry.IsList() || !entry.AsList()) continue;
        const ValueList& k = *entry.AsList();
        TimelineKey key;
        key.ease = TimelineComponent::GetEasyFunction(k.size() > 0 && k[0].IsString() ? k[0].ToStdString() : "");
        key.time = k.size() > 1 ? Number(k[1]) : 0.0f;
        key.value = k.size() > 2 ? Number(k[2]) : 0.0f;
        keys.push_back(key);
    }
    // Keys out of order would make the segment search skip some; stable, so equal times keep
    // the order they were written in.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const TimelineKey& a, const TimelineKey& b) { return a.time < b.time; });
    return keys;
}

}  // namespace

// ---------------------------------------------------------------------------
// Settings

TimelineSettings TimelineSettings::Read(const MapPtr& data, const BaseComponent& owner) {
    (void)owner;
    TimelineSettings out;
    if (!data) return out;
    // A "swf" string decides the kind of animation: "timeline" is then not read, even if the table
    // has both.
    if (const Value* swf = BookData::Find(data, "swf"); swf && swf->IsString()) {
        out.swf = swf->ToStdString();
        return out;
    }
    MapPtr timeline = BookData::Map(data, "timeline");
    if (!timeline) return out;
    auto tracks = std::make_shared<std::vector<TimelineTrack>>();
    BookData::NoteReadAll(timeline);
    for (const auto& [nodeKey, properties] : *timeline) {
        // The outer keys are the ids of the target nodes, looked up in the project on Reset; the
        // inner keys are property names. Entries of another shape are passed over without dropping
        // the rest.
        if (!nodeKey.IsInteger() || !properties.IsMap() || !properties.AsMap()) continue;
        const int32_t targetId = BookData::ToInt(nodeKey, 0);
        BookData::NoteReadAll(properties.AsMap());
        for (const auto& [name, list] : *properties.AsMap()) {
            if (!name.IsString() || !list.IsList() || !list.AsList()) continue;
            TimelineTrack track;
            track.targetId = targetId;
            track.key = name.ToStdString();
            track.keys = ReadKeys(*list.AsList());
            // Skipping empty tracks also protects the `back()` call on the next line.
            if (track.keys.empty()) continue;
            // The keys are sorted, so the last one is the latest. Tracks ending at 1.5 and 3 give
            // a length of 3, and the shorter one holds its last value until then.
            out.tracksTime = std::max(out.tracksTime, track.keys.back().time);
            tracks->push_back(std::move(track));
        }
    }
    // The table stays as it is: it is the book's, and copies made from it need the tracks too.
    if (!tracks->empty()) out.tracks = std::move(tracks);
    return out;
}

bool TimelineSettings::operator==(const TimelineSettings& o) const {
    // The cheap comparisons come first. Copies that share one track list are equal by pointer, as
    // are two without tracks; only separate lists are compared key by key.
    if (swf != o.swf || tracksTime != o.tracksTime) return false;
    if (tracks == o.tracks) return true;
    if (!tracks || !o.tracks) return false;
    return *tracks == *o.tracks;
}

// ---------------------------------------------------------------------------
// Frame-by-frame data

std::unique_ptr<TimelineComponent::SwfData> TimelineComponent::SwfData::Build(const MapPtr& map) {
    if (!map) return nullptr;
    const int32_t frames = BookData::Int(map, "frames", 0);
    const float rate = BookData::Float(map, "frameRate", 0.0f);
    // OnSwfData divides by the rate and SetTime uses the frame count minus 1 as its upper bound,
    // so data that gets past these checks must have at least one frame and a finite rate above 0.
    if (frames <= 0) {
        Engine::Log::Error("Timeline: the animation has no frames (\"frames\" " + std::to_string(frames) +
                           "); it is not played");
        return nullptr;
    }
    if (!(rate > 0.0f) || !std::isfinite(rate)) {
        Engine::Log::Error("Timeline: the animation's frame rate is not above 0; it is not played");
        return nullptr;
    }
    // A rate so small that the length overflows would play for ever all the same.
    if (!std::isfinite(static_cast<float>(frames) / rate)) {
        Engine::Log::Error("Timeline: the animation's frame rate is too small for its length; it is not played");
        return nullptr;
    }

    auto data = std::make_unique<SwfData>();
    data->framesCount = frames;
    data->frameRate = rate;
    data->maxDepth = BookData::Int(map, "maxDepth", 0);
    // Starts at the top and is lowered by the depths really found: with "maxDepth" 10 and frames
    // at 3 and 7, the range becomes 3..10. SetFrame subtracts `minDepth` to get orders that start
    // just above the parent.
    data->minDepth = data->maxDepth;

    std::unordered_map<std::string, int> namesSeen;
    ListPtr characters = BookData::List(map, "characters");
    // Data without characters is still valid: it has a length and runs its time, but poses no
    // mesh.
    if (!characters) return data;
    for (const Value& c : *characters) {
        if (!c.IsMap() || !c.AsMap()) continue;
        const MapPtr& cm = c.AsMap();
        Character character;
        character.width = BookData::Float(cm, "width", 0.0f) / kPixelsPerUnit;
        character.height = BookData::Float(cm, "height", 0.0f) / kPixelsPerUnit;
        character.pivotX = BookData::Float(cm, "pivotX", 0.0f) / kPixelsPerUnit;
        character.pivotY = BookData::Float(cm, "pivotY", 0.0f) / kPixelsPerUnit;
        data->characters.push_back(character);
        const std::string id = std::to_string(BookData::Int(cm, "id", 0));

        ListPtr lists = BookData::List(cm, "timelines");
        if (!lists) continue;
        for (const Value& l : *lists) {
            Timeline timeline;
            // The first timeline of an id is named by the id alone and later ones get a counter:
            // "7", "7_1", "7_2". BindSwfTimelines looks for child nodes with exactly these names.
            // The counter is shared by all characters, so a repeated id goes on counting instead
            // of producing a name twice.
            const int n = namesSeen[id]++;
            timeline.name = n == 0 ? id : id + "_" + std::to_string(n);
            timeline.character = character;
            if (l.IsList() && l.AsList()) {
                const ValueList& list = *l.AsList();
                // One slot per entry actually there, whatever "frames" claims.
                timeline.frames.resize(list.size());
                // Depth carries over from entry to entry, so a frame without "depth" stays on the
                // layer of the one before it.
                int16_t depth = 0;
                for (std::size_t i = 0; i < list.size(); ++i) {
                    // The slot stays empty, which later hides the mesh for that frame; the
                    // positions of the other frames are not shifted.
                    if (!list[i].IsMap() || !list[i].AsMap()) continue;
                    const MapPtr& fm = list[i].AsMap();
                    // Mask layers are not shown.
                    if (fm->Contains("clipDepth")) continue;
                    if (const Value* d = BookData::Find(fm, "depth")) {
                        // Clamped before narrowing, because a plain cast would wrap a large depth
                        // round to an unrelated layer.
                        depth = static_cast<int16_t>(std::clamp<int32_t>(BookData::ToInt(*d, 0),
                                                                         std::numeric_limits<int16_t>::min(),
                                                                         std::numeric_limits<int16_t>::max()));
                    }
                    Frame frame;
                    frame.h = fm;
                    frame.depth = depth;
                    data->minDepth = std::min<int32_t>(data->minDepth, depth);
                    data->maxDepth = std::max<int32_t>(data->maxDepth, depth);
                    timeline.frames[i] = std::move(frame);
                }
            }
            // Added even when the entry was no list. Such a timeline has no frames, so a mesh
            // bound to it is hidden.
            data->timelines.push_back(std::move(timeline));
        }
    }
    return data;
}

namespace {

// Fills the frame's values from its map, taking those it lacks from `previous`.
void ResolveFrame(TimelineComponent::SwfData::Frame& f, const TimelineComponent::SwfData::Frame& previous) {
    auto number = [&f](std::string_view key, float fallback) {
        const Value* v = BookData::Find(f.h, key);
        return v ? Number(*v) : fallback;
    };
    const float unit = TimelineComponent::kPixelsPerUnit;
    // Only a value read from the map is divided. The previous frame's value is already in units,
    // and dividing it again would shrink the offset with every frame that inherits it.
    f.translateX = BookData::Find(f.h, "translateX") ? number("translateX", 0.0f) / unit : previous.translateX;
    f.translateY = BookData::Find(f.h, "translateY") ? number("translateY", 0.0f) / unit : previous.translateY;
    f.rotate0 = number("rotate0", previous.rotate0);
    f.rotate1 = number("rotate1", previous.rotate1);
    f.scaleX = number("scaleX", previous.scaleX);
    f.scaleY = number("scaleY", previous.scaleY);
    f.color = BookData::Color32(f.h, "colorMulti", previous.color);
    // Marks the values as final, so GetFrame can return this frame at once and use it as a
    // starting point for later ones.
    f.ready = true;
}

}  // namespace

const TimelineComponent::SwfData::Frame* TimelineComponent::SwfData::Timeline::GetFrame(int32_t index) {
    // Null means that nothing is shown at this index, either because it lies outside the list or
    // because the slot is empty.
    if (index < 0 || static_cast<std::size_t>(index) >= frames.size() || !frames[static_cast<std::size_t>(index)])
        return nullptr;
    Frame& wanted = *frames[static_cast<std::size_t>(index)];
    if (wanted.ready) return &wanted;

    // Walk back to the nearest frame already resolved (or the start), then resolve forward:
    // a loop, not a recursion, so a long animation cannot exhaust the stack.
    std::vector<std::size_t> chain;
    // Default values, used when the walk reaches the first filled slot without meeting a resolved
    // frame.
    Frame previous;
    std::size_t i = static_cast<std::size_t>(index);
    while (true) {
        chain.push_back(i);
        std::size_t j = i;
        bool found = false;
        // Empty slots are stepped over, so a frame after a gap inherits from the last one before
        // it. With slots 0, 1 and 3 filled and nothing resolved, asking for 3 collects 3, 1, 0.
        while (j > 0) {
            --j;
            if (frames[j]) {
                found = true;
                break;
            }
        }
        if (!found) break;
        if (frames[j]->ready) {
            previous = *frames[j];
            break;
        }
        i = j;
    }
    // Goes through the chain backwards, earliest frame first, since each needs the finished values
    // of the one before it. In the example above the order is 0, 1, 3, and all three stay resolved
    // for later calls.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        Frame& f = *frames[*it];
        ResolveFrame(f, previous);
        previous = f;
    }
    return &wanted;
}

// ---------------------------------------------------------------------------
// Component

TimelineComponent::TimelineComponent() = default;
TimelineComponent::~TimelineComponent() = default;

TimelineComponent::EaseFunction TimelineComponent::GetEasyFunction(std::string_view name) {
    for (const EaseName& e : kEaseNames)
        if (e.name == name) return e.fn;
    // An unknown ease name still animates, at constant speed, and the result can be called without
    // a null check.
    return &Tween::Ease::linear;
}

TimelineComponent::Timeline::UpdateCallback TimelineComponent::GetUpdateCallback(std::string_view key) {
    for (const Writer& w : kWriters)
        if (w.key == key) return w.fn;
    return &WriteNothing;
}

void TimelineComponent::PopulateNodes(const BaseBehaviour* node, std::unordered_map<std::string, Node*>& nodes) {
    if (!node) return;
    for (BaseBehaviour* b : node->ChildrenEnumerator()) {
        auto* n = dynamic_cast<Node*>(b);
        if (!n) continue;
        const std::string name = BookData::String(n->data, "name");
        // `emplace` keeps the first node when several share a name; nodes without a name cannot be
        // bound.
        if (!name.empty()) nodes.emplace(name, n);
    }
}

void TimelineComponent::Prepare() {
    timelines.clear();
    swfData.reset();
    totalTime_ = 0.0f;
    frameRate_ = 0.0f;
    framesCount_ = 0;

    // With an asset the length stays 0 until OnSwfData delivers it, and the tracks are not used.
    if (swf) {
        AssetsManager* assets = context->assets.Get();
        if (!assets || swf->empty()) return;
        // The manager is remembered so that OnDestroy cancels the registration with the same one
        // that issued it.
        assets_ = assets;
        // The callback holds a reference it can test, not a bare `this`, so a delivery after the
        // component is gone does nothing.
        Engine::Ref<TimelineComponent> self(this);
        swfRegister_ = assets->Register<MapPtr>(static_cast<Engine::Object*>(this), *swf,
                                                std::function<void(MapPtr)>([self](MapPtr map) {
                                                    if (TimelineComponent* c = self.Get()) c->OnSwfData(map);
                                                }));
        return;
    }

    if (!tracks) return;
    timelines.reserve(tracks->size());
    for (const TimelineTrack& t : *tracks) {
        Timeline track;
        track.targetId = t.targetId;
        track.key = t.key;
        track.updateCallback = GetUpdateCallback(t.key);
        track.timeline.reserve(t.keys.size());
        // ApplyTrack calls the ease without testing it, so an unset one is replaced by linear
        // here.
        for (const TimelineKey& k : t.keys) track.timeline.push_back({k.ease ? k.ease : &Tween::Ease::linear, k.time, k.value});
        timelines.push_back(std::move(track));
    }
    totalTime_ = tracksTime;
}

void TimelineComponent::OnSwfData(const MapPtr& map) {
    swfData = SwfData::Build(map);
    // Data refused by Build clears the numbers of an earlier delivery too, so no old length is
    // left without frames to go with it.
    if (!swfData) {
        totalTime_ = 0.0f;
        framesCount_ = 0;
        frameRate_ = 0.0f;
        return;
    }
    framesCount_ = swfData->framesCount;
    frameRate_ = swfData->frameRate;
    // 48 frames at 24 per second last 2 seconds. Build has already refused rates and lengths that
    // would make this division fail.
    totalTime_ = static_cast<float>(framesCount_) / frameRate_;
    // A delivery after the node was reset is bound at once rather than at the next reset.
    BindSwfTimelines();
}

void TimelineComponent::BindSwfTimelines() {
    if (!swfData) return;
    std::unordered_map<std::string, Node*> nodes;
    PopulateNodes(node.Get(), nodes);
    for (SwfData::Timeline& t : swfData->timelines) {
        // Cleared first, so a timeline whose node has gone or lacks a mesh does not keep its
        // former one.
        t.meshComponent = nullptr;
        auto it = nodes.find(t.name);
        if (it == nodes.end()) continue;
        if (MeshComponent* mesh = it->second->Get<MeshComponent>()) t.meshComponent = mesh;
    }
    // No frame has this number, so the next SetFrame poses the newly bound meshes instead of
    // returning early.
    swfData->currentFrame = -1;
}

void TimelineComponent::Reset() {
    BaseComponent::Reset();
    Node* own = node.Get();
    Project* project = own ? own->project.Get() : nullptr;
    Scene* scene = own ? own->scene.Get() : nullptr;
    const bool scene3d = scene && scene->type == Scene::Type::Scene3D;
    for (Timeline& t : timelines) {
        // Ids are resolved on each Reset, so the tracks follow the node's current project. A track
        // whose target is missing stays in the list and is skipped wherever targets are used.
        Node* target = project ? project->GetNode(t.targetId) : nullptr;
        // Moving a flat page's camera in depth would change its zoom.
        if (target && t.key == "position.z" && target->Get<CameraComponent>() && !scene3d) target = nullptr;
        t.target = target;
        t.currentIndex = 0;
    }
    BindSwfTimelines();
}

void TimelineComponent::ApplyTrack(Timeline& track, float time) {
    Node* target = track.target.Get();
    const std::vector<TimelineItem>& keys = track.timeline;
    if (!target || !track.updateCallback || keys.empty()) return;
    const std::size_t n = keys.size();

    // Starts from the segment found last time, which usually still fits while time runs forward;
    // an index out of range falls back to 0.
    std::size_t k = track.currentIndex >= 0 && static_cast<std::size_t>(track.currentIndex) < n
                        ? static_cast<std::size_t>(track.currentIndex)
                        : 0;
    // A key covers the time from its own up to, but not including, the next one, and the last key
    // covers everything after it. Of two keys with equal times the first covers nothing, so the
    // value jumps to the second.
    auto holds = [&keys, n, time](std::size_t i) { return keys[i].time <= time && (i + 1 >= n || time < keys[i + 1].time); };
    if (!holds(k)) {
        // Time went backwards, so the search starts over from the first key; going forward it
        // continues from `k`.
        if (time < keys[k].time) k = 0;
        // Before its first key a track writes nothing, and the node keeps the value it has.
        if (time < keys[0].time) return;
        while (k + 1 < n && !holds(k)) ++k;
        track.currentIndex = static_cast<int32_t>(k);
    }

    Engine::Transform* tr = target->transform();
    // Read afresh for every track, because several may drive one node: the position.y track must
    // start from what the position.x track has just written, or it would undo it.
    const Engine::Vector3 position = tr->localPosition();
    const Engine::Vector3 rotation = tr->localEulerAngles();
    const Engine::Vector3 scale = tr->localScale();
    track.position = position;
    track.rotation = rotation;
    track.scale = scale;

    float value = keys[k].value;
    if (k + 1 < n) {
        const TimelineItem& a = keys[k];
        const TimelineItem& b = keys[k + 1];
        // The divisor is above 0 here: `holds(k)` means a.time <= time < b.time. With times 1 and
        // 3 and time 1.5, p is 0.25; a linear ease from 2 to 6 then gives 3. The ease belongs to
        // the key the segment starts from.
        const float p = (time - a.time) / (b.time - a.time);
        value = Engine::Mathf::Lerp(a.value, b.value, a.easyCallback(p));
    }
    track.updateCallback(track, value);

    // Only what the writer changed goes back, so untouched axes keep their exact values.
    if (!Exactly(track.position, position)) tr->SetLocalPosition(track.position);
    if (!Exactly(track.rotation, rotation)) tr->SetLocalEulerAngles(track.rotation);
    if (!Exactly(track.scale, scale)) tr->SetLocalScale(track.scale);

    // Depth along z affects the drawing order, so the order is refreshed only when z has really
    // changed.
    if (tr->localPosition().z != position.z) {
        if (auto* m = dynamic_cast<RenderOrderManager*>(context->renderOrder.Get())) m->UpdateHierarchy(target);
    }
}

void TimelineComponent::SetTime(float time) {
    if (!std::isfinite(time)) time = 0.0f;
    currentTime = time;
    for (Timeline& t : timelines) ApplyTrack(t, time);
    if (!swfData) return;
    // At 24 frames per second, 1.51 s gives 36.24 and so frame 36. The end of a 48-frame animation
    // gives 48, which is clamped to the last frame, 47. Clamping comes before the cast because a
    // huge time would not fit an int32.
    const double f = std::floor(static_cast<double>(frameRate_) * static_cast<double>(time));
    const double last = static_cast<double>(framesCount_ - 1);
    SetFrame(static_cast<int32_t>(std::clamp(f, 0.0, last)));
}

void TimelineComponent::SetFrame(int32_t frame) {
    if (!swfData || framesCount_ <= 0) return;
    frame = std::clamp(frame, 0, framesCount_ - 1);
    // Several ticks can fall on one frame, and the work is done once. Code that needs the pose
    // applied again has to set `currentFrame` to -1 first.
    if (frame == swfData->currentFrame) return;
    swfData->currentFrame = frame;
    auto* manager = dynamic_cast<RenderOrderManager*>(context->renderOrder.Get());
    for (SwfData::Timeline& t : swfData->timelines) {
        MeshComponent* mesh = t.meshComponent.Get();
        if (!mesh) continue;
        const SwfData::Frame* f = t.GetFrame(frame);
        mesh->SetVisible(f != nullptr);
        if (!f) continue;
        // Places the mesh above its parent by depth: with parent index 10, minDepth 3 and depth 5,
        // the order is 13, and the lowest layer gets 11. The sum is made in 64 bits and then
        // clamped, so extreme indices cannot wrap.
        const int32_t order = ClampToInt32(static_cast<int64_t>(f->depth) + mesh->hieraryIndexParent -
                                           static_cast<int64_t>(swfData->minDepth) + 1);
        if (order != mesh->hierarchyIndexOverride) {
            mesh->hierarchyIndexOverride = order;
            if (manager) manager->UpdatePosition(mesh);
        }
        mesh->transform()->SetLocalPosition(Engine::Vector3(f->translateX, f->translateY, 0.0f));
        mesh->SetSWFProperties(t.character.pivotX, t.character.pivotY, f->rotate0, f->rotate1, f->scaleX, f->scaleY,
                               f->color);
    }
}

void TimelineComponent::StopTween() {
    // `tween` is emptied before Stop runs, so code called from Stop no longer finds this run as
    // the current one; the local pointer keeps it alive until Stop returns.
    if (std::shared_ptr<Tween::TweenValue> running = std::move(tween)) running->Stop();
    tween = nullptr;
}

void TimelineComponent::RestoreInitialPoses() {
    // Uses the poses Play recorded, so it belongs after a Play. Several tracks on one node
    // recorded the same pose and simply write it again.
    for (Timeline& t : timelines) {
        Node* target = t.target.Get();
        if (!target) continue;
        Engine::Transform* tr = target->transform();
        tr->SetLocalPosition(t.initialPosition);
        tr->SetLocalEulerAngles(t.initialRotation);
        tr->SetLocalScale(t.initialScale);
        target->SetOpacity(t.initialOpacity);
    }
}

void TimelineComponent::Play(float startTime, std::function<void()> onComplete) {
    currentTime = std::isfinite(startTime) ? startTime : 0.0f;
    // Recorded before anything moves, once per track. Nodes without a track are not touched by the
    // animation and need no record.
    for (Timeline& t : timelines) {
        Node* target = t.target.Get();
        if (!target) continue;
        const Engine::Transform* tr = target->transform();
        t.initialPosition = tr->localPosition();
        t.initialRotation = tr->localEulerAngles();
        t.initialScale = tr->localScale();
        t.initialOpacity = target->Opacity();
    }
    StopTween();
    // A start outside the animation begins at 0. A start exactly at the end is kept and gives a
    // run of no length.
    if (currentTime < 0.0f || currentTime > totalTime_) currentTime = 0.0f;

    Engine::Ref<TimelineComponent> self(this);
    // The duration is the part still to play, and the value covers the same span linearly, so it
    // advances one second per second. With a length of 3 and a start at 1, the run lasts 2 seconds
    // and goes from 1 to 3.
    auto run = Tween::Value(totalTime_ - currentTime);
    // Used only to compare addresses, so it is not dereferenced. Capturing the shared pointer in
    // the run's own callback would make the run keep itself alive.
    const Tween::Base* raw = run.get();
    run->From(currentTime).To(totalTime_).Ease(Tween::EaseType::linear);
    run->OnUpdate([self](float value) {
        if (TimelineComponent* c = self.Get()) c->SetTime(value);
    });
    // The poses are restored before the caller is told, so a callback that calls Play again
    // records the original poses and not the end of this run. The caller's callback runs even if
    // the component has gone.
    run->OnComplete([self, onComplete = std::move(onComplete)] {
        if (TimelineComponent* c = self.Get()) c->RestoreInitialPoses();
        if (onComplete) onComplete();
    });
    // After the completion callback, which may have started a new run of its own.
    run->OnFinal([self, raw] {
        TimelineComponent* c = self.Get();
        if (c && c->tween.get() == raw) c->tween = nullptr;
    });
    // Held before it starts: a run of no length ends inside Start and lets go of it there.
    tween = run;
    run->Start();
}

// `currentTime` and the nodes stay as the last tick left them, which is where Resume picks up.
void TimelineComponent::Pause() { StopTween(); }

// The callback of the paused run is not carried over; the caller passes the one it wants now.
void TimelineComponent::Resume(std::function<void()> onComplete) { Play(currentTime, std::move(onComplete)); }

void TimelineComponent::Stop() {
    StopTween();
    currentTime = 0.0f;
    // Brings the frame-by-frame meshes back to their first frame. Keyed nodes are not written here
    // and keep their last values.
    SetFrame(0);
}

void TimelineComponent::OnEnable() {
    // Cleared on both sides, so the next SetFrame applies even when it asks for frame 0.
    if (swfData) swfData->currentFrame = -1;
    // Puts tracks and frames at their start as soon as the node is enabled, without waiting for
    // Play.
    SetTime(0.0f);
    if (swfData) swfData->currentFrame = -1;
}

void TimelineComponent::OnDisable() { Stop(); }

void TimelineComponent::OnDestroy() {
    StopTween();
    // Cancelled only while the manager still exists and a registration was made; after this no
    // delivery is expected.
    if (AssetsManager* assets = assets_.Get(); assets && swfRegister_) assets->UnRegister(swfRegister_);
    swfRegister_ = nullptr;
    BaseComponent::OnDestroy();
}

}  // namespace ZozuVeradi::Components
