/*
 * Arms mesh nodes to answer presses and taps, and gives each accepted tap its effects: a sound, a
 * drifting text and a scale bounce. Subscribe resolves the font and asks for the clip, Start puts
 * the pointer listeners on, and a click then travels through TapEvent to Tap, which hands out the
 * work. Objects made for sound and text are noted in tempObjects, which StopPlaying empties and
 * destroys, whereas Stop only takes the listeners off. Deferred callbacks hold the action weakly
 * and objects by reference, so they look again for what they touch.
 */
#include "player/actions/TapAction.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "engine/core/App.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/input/EventTrigger.h"
#include "engine/input/PointerEventData.h"
#include "engine/math/Color.h"
#include "engine/math/Mathf.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/text/Font.h"
#include "engine/text/TextMesh.h"
#include "foundation/tween/Tween.h"
#include "player/assets/AssetsManager.h"
#include "player/tree/BookData.h"
#include "player/tree/Node.h"
#include "player/actions/ActionCycleGuard.h"
#include "player/tree/Scene.h"
#include "player/components/CameraComponent.h"
#include "player/components/MeshComponent.h"

namespace ZozuVeradi::Actions {

namespace {

// Listener identities on the targets' event triggers: one per handler.
constexpr int kDownHandler = 1;
constexpr int kTapHandler = 2;

constexpr float kCharacterSize = 0.125f;
// The outline copies sort one step below the main text, so the text is drawn over its own stroke.
constexpr int kTextSortingOrder = 32767;
constexpr int kOutlineSortingOrder = 32766;
constexpr int kOutlineCopies = 8;
// The fade's delay equals the flight time, so a text begins to fade as it arrives: 0.75 + 1.25 = 2
// seconds on screen in all.
constexpr float kFlightTime = 0.75f;
constexpr float kFadeDelay = 0.75f;
constexpr float kFadeTime = 1.25f;

const std::string kBounceTag = "tap-bounce";

// A missing entry or one of another kind gives white. The stored alpha is overwritten, so (10, 20,
// 30, 0) comes out as (10, 20, 30, 255).
Engine::Color32 OpaqueColour(const MapPtr& data, std::string_view key) {
    Engine::Color32 c(255, 255, 255, 255);
    if (const Value* v = BookData::Find(data, key); v && v->kind() == ValueKind::Color32) c = v->AsColor32();
    c.a = 255;
    return c;
}

Engine::Color WithAlpha(const Engine::Color32& c, float alpha) {
    Engine::Color out(c);
    out.a = alpha;
    return out;
}

// The distribution requires from <= to, and both ends may be equal. Every draw advances the one
// shared generator, so the order of calls matters for a seeded run.
float Uniform(float from, float to) {
    std::uniform_real_distribution<float> d(from, to);
    return d(TapAction::Source());
}

}  // namespace

std::mt19937& TapAction::Source() { return Engine::App::RequireCurrent().Get<ActionRandomSource<TapAction>>().source; }

void TapAction::Seed(uint32_t seed) { Source().seed(seed); }

TapAction::TapAction() = default;
TapAction::~TapAction() = default;

// Without an audio manager there is no switch to ask, and the sound counts as on.
bool TapAction::SoundCategoryOn() const {
    IAudioManager* a = Audio();
    return !a || a->Get(audioTag);
}

// Unique per action, such as "tap-bounce-7" for id 7, so Tap can tell its own bounce from one
// another action runs on the same node.
std::string TapAction::BounceTag() const { return kBounceTag + "-" + std::to_string(id); }

TapSettings TapSettings::Read(const MapPtr& data, const BaseAction& owner) {
    TapSettings s;
    s.animate = BookData::Bool(data, "animate", false);
    BookData::StringInto(s.fontName, data, "font");
    BookData::StringInto(s.text, data, "text");
    s.textSize = BookData::Float(data, "text_size", 10.0f);
    s.textColor = OpaqueColour(data, "text_color");
    // Values of another kind are passed over, which leaves the default of 0.9 by 1.1.
    if (const Value* v = BookData::Find(data, "scale"); v && v->kind() == ValueKind::Vector2) s.scale = v->AsVector2();
    BookData::StringInto(s.audioTag, data, "tag");
    s.strokeSize = BookData::Float(data, "stroke_size", 0.0f);
    s.strokeColor = OpaqueColour(data, "stroke_color");
    // Only a stored float counts; a whole number is not a volume here.
    if (const Value* v = BookData::Find(data, "volume"); v && v->kind() == ValueKind::Float) s.volume = v->AsFloat();

    // Must come after the plain text has been read: a string for the owner's locale replaces it,
    // and a locale without one leaves it standing.
    if (MapPtr locales = BookData::Map(data, "locales")) {
        if (MapPtr here = BookData::Map(locales, owner.context->locale); here && BookData::IsString(here, "text"))
            s.text = BookData::String(here, "text");
    }
    if (MapPtr audio = BookData::Map(data, "audio")) BookData::StringInto(s.audioKey, audio, "key");
    return s;
}

void TapAction::Subscribe() {
    BaseAction::Subscribe();
    // Cleared first, so a font found for earlier settings does not survive when the new name
    // matches nothing. The first font of that name wins.
    font = nullptr;
    if (!text.empty() && !fontName.empty()) {
        for (const auto& f : context->fonts) {
            if (f && f->name() == fontName) {
                font = f;
                break;
            }
        }
    }

    // The callbacks below may be called after the action has gone; a weak pointer lets them notice
    // that and does not keep the action alive.
    std::weak_ptr<BaseAction> weak = weak_from_this();
    AssetsManager* assets = context->assets.Get();
    Scene* s = scene.Get();
    if (assets && s && !audioKey.empty()) {
        assets->Register<std::shared_ptr<Engine::AudioClip>>(
            static_cast<Engine::Object*>(s), audioKey,
            std::function<void(std::shared_ptr<Engine::AudioClip>)>([weak](std::shared_ptr<Engine::AudioClip> clip) {
                auto me = std::static_pointer_cast<TapAction>(weak.lock());
                if (!me) return;
                // The clip may arrive when a sound holder already exists, so it goes to the field
                // for later taps and to the present source as well.
                me->audioClip = clip;
                if (Engine::AudioSource* src = me->audioSource.Get()) src->SetClip(clip);
            }));
    }

    if (auto* changed = Audio() ? Audio()->TagChanged() : nullptr) {
        changed->Add(life(), [weak](const std::string& tag, bool value) {
            if (auto me = std::static_pointer_cast<TapAction>(weak.lock())) me->OnTagStateChange(tag, value);
        });
    }
}

// The {this, handler} pairs must match those given in Start. They single out this action's
// listeners, and targets that are gone or have no mesh are skipped.
void TapAction::RemoveListeners() {
    for (const Engine::Ref<Node>& ref : targetNodes) {
        Node* node = ref.Get();
        Components::MeshComponent* mesh = node ? node->Get<Components::MeshComponent>() : nullptr;
        if (!mesh) continue;
        mesh->RemoveEvent(Engine::EventTriggerType::PointerDown, {this, kDownHandler});
        mesh->RemoveEvent(Engine::EventTriggerType::PointerClick, {this, kTapHandler});
    }
    eventAssigned = false;
}

void TapAction::StopPlaying() {
    BaseAction::StopPlaying();
    RemoveListeners();
    audioIsPlaying = false;
    // The list is taken out before the loop, so the loop walks its own vector even if stopping a
    // tween changes tempObjects.
    std::vector<Engine::Ref<Engine::GameObject>> made = std::move(tempObjects);
    tempObjects.clear();
    for (const Engine::Ref<Engine::GameObject>& ref : made) {
        Engine::GameObject* go = ref.Get();
        if (!go) continue;
        // The tweens are keyed by the object, so they are stopped while the pointer is still good,
        // before it is destroyed.
        Tween::Stop(Tween::Key(go));
        Engine::Destroy(go);
    }
    // Destruction waits for the end of the frame; a tap before then makes a new holder.
    audioSource = nullptr;
}

void TapAction::Start() {
    // Clears listeners and leftovers of an earlier start, so arming twice does not leave a target
    // with stale registrations. The "Start" relations are not fired here but in Tap, once for each
    // accepted tap.
    StopPlaying();
    std::weak_ptr<BaseAction> weak = weak_from_this();
    for (const Engine::Ref<Node>& ref : targetNodes) {
        Node* node = ref.Get();
        Components::MeshComponent* mesh = node ? node->Get<Components::MeshComponent>() : nullptr;
        if (!mesh) continue;
        mesh->AddEvent(Engine::EventTriggerType::PointerDown, {this, kDownHandler}, [weak](Engine::BaseEventData& e) {
            if (auto me = std::static_pointer_cast<TapAction>(weak.lock())) me->DownEvent(e);
        });
        mesh->AddEvent(Engine::EventTriggerType::PointerClick, {this, kTapHandler}, [weak](Engine::BaseEventData& e) {
            if (auto me = std::static_pointer_cast<TapAction>(weak.lock())) me->TapEvent(e);
        });
        // True as soon as one target has a mesh to listen on; it stays false when none has.
        eventAssigned = true;
    }
}

void TapAction::Stop() {
    // The sound and the floating texts run out on their own.
    RemoveListeners();
    InvokeRelations("Stop");
}

void TapAction::Pause() {
    BaseAction::Pause();
    // Muting does not halt the source, so the clip's position keeps moving during the pause.
    if (audioIsPlaying)
        if (Engine::AudioSource* src = audioSource.Get()) src->SetMute(true);
}

void TapAction::Unpause() {
    BaseAction::Unpause();
    // The category may have been switched off during the pause, so it is asked again before the
    // sound is let through.
    if (audioIsPlaying && SoundCategoryOn())
        if (Engine::AudioSource* src = audioSource.Get()) src->SetMute(false);
}

void TapAction::OnTagStateChange(const std::string& tag, bool value) {
    // A change with no sound playing needs no action, because Tap asks for the category's state
    // itself before it plays.
    if (!audioIsPlaying || tag != audioTag) return;
    if (Engine::AudioSource* src = audioSource.Get()) src->SetMute(!value);
}

void TapAction::DownEvent(Engine::BaseEventData& eventData) {
    // The first listener of a press takes it.
    if (eventData.used()) return;
    // Marks the press as taken for the listeners after this one. TapEvent does not look at that
    // mark, so a taken press can still become a tap.
    eventData.Use();
    InvokeRelations("MouseDown");
}

void TapAction::TapEvent(Engine::BaseEventData& eventData) {
    auto* pointer = dynamic_cast<Engine::PointerEventData*>(&eventData);
    if (!pointer) return;
    // The node comes from the object that was pressed, while the text's position comes from where
    // the pointer is at the click.
    Engine::GameObject* pressed = pointer->pointerPress.Get();
    Node* node = pressed ? pressed->GetComponent<Node>() : nullptr;
    if (!node || pointer->dragging) return;
    // Squared lengths save a root. A move of (20, 14) pixels gives 400 + 196 = 596 and is a tap;
    // (20, 15) gives 625 and is not.
    if ((pointer->pressPosition - pointer->position).sqrMagnitude() < kMaxTapDistanceSquared)
        Tap(node, pointer->pointerCurrentRaycast.worldPosition);
}

void TapAction::Tap(Node* node, const Engine::Vector3& position) {
    if (!node) return;
    Scene* s = scene.Get();
    // While this action's bounce runs on the node, the whole tap is dropped, sound and text
    // included. It also keeps Bounce from reading a half-scaled size as the resting one.
    if (Tween::IsRunning(Tween::Key(node), BounceTag())) return;
    if (s && s->IsPaused()) return;

    if (audioClip && SoundCategoryOn()) PlaySound();
    if (!text.empty()) ShowText(node, position);
    if (animate) {
        // The bounce's own end fires "Complete", so this branch returns before the immediate one
        // below.
        Bounce(node);
        InvokeRelations("Start");
        return;
    }
    InvokeRelations("Start");
    InvokeRelations("Complete");
}

// Needs a clip, which Tap has checked. One source is reused for all taps, so a new tap cuts the
// previous sound short and starts it over.
void TapAction::PlaySound() {
    Scene* s = scene.Get();
    Engine::AudioSource* src = audioSource.Get();
    if (src) {
        src->Stop();
    } else {
        Engine::GameObject* holder = Engine::GameObject::Create("audio", s ? s->transform() : nullptr);
        tempObjects.emplace_back(holder);
        src = holder->AddComponent<Engine::AudioSource>();
        // Playback has to wait for Play below, when clip, mute and volume are set.
        src->SetPlayOnAwake(false);
        audioSource = src;
    }
    IAudioManager* a = Audio();
    src->SetClip(audioClip);
    // A reused source may still be muted by a pause or a category switch.
    src->SetMute(false);
    // The action's volume is scaled by the effects volume: 0.5 with 0.8 plays at 0.4. Without a
    // manager the factor is 1.
    src->SetVolume(volume * (a ? a->SoundFXVolume() : 1.0f));
    src->Play();
    audioIsPlaying = true;

    Engine::GameObject* holder = src->gameObject();
    // The previous tap's delay must go, or it would clear audioIsPlaying too early. With a
    // 3-second clip tapped again after 2 seconds, it would fire 1 second into the new sound.
    Tween::Stop(Tween::Key(holder));
    std::weak_ptr<BaseAction> weak = weak_from_this();
    auto done = Tween::Delay(audioClip->length(), [weak] {
        if (auto me = std::static_pointer_cast<TapAction>(weak.lock())) me->audioIsPlaying = false;
    });
    // The clip plays in real time, so the wait for its end is counted the same way.
    done->RealTime().Target(Tween::Key(holder));
    if (s) done->Tags({s->tweenSceneTag});
    done->Start();
}

// Builds the text object with its outline, starts growth and flight together, and queues the fade.
// It returns at once; the tweens do the rest, and each tap gets a text of its own.
void TapAction::ShowText(Node* node, const Engine::Vector3& position) {
    Scene* s = scene.Get();
    Tween::TagList tags;
    if (s) tags.push_back(s->tweenSceneTag);

    // Used for the start and again for the end of the flight, so the sideways scatter is kept all
    // the way.
    const float r = Uniform(-1.0f, 1.0f);
    Engine::GameObject* go =
        Engine::GameObject::Create("tap-text-" + node->gameObject()->name(), s ? s->transform() : nullptr);
    // On the node's layer, so a camera that draws that layer draws the text too.
    go->SetLayer(node->gameObject()->layer());
    tempObjects.emplace_back(go);
    const Engine::Vector3 start(position.x + r, position.y + 0.5f, position.z);
    go->transform()->SetPosition(start);
    go->transform()->SetLocalScale(Engine::Vector3(1, 1, 1));

    // No font of that name among the player's: the built-in one, so the text still shows.
    std::shared_ptr<Engine::Font> face = font ? font : Engine::Font::Default();
    Scene* nodeScene = node->scene.Get();
    const bool scene3d = nodeScene && nodeScene->type == Scene::Type::Scene3D;
    // A text_size of 10 gives 15, or 30 when the node's scene is 3D. The fraction is cut off: 10.5
    // gives 15.75, then 15.
    const int fontSize = static_cast<int>(textSize * 1.5f * (scene3d ? 2.0f : 1.0f));

    // Main text and outline copies share all metrics and the font, so their glyphs line up;
    // object, colour and order are what differ.
    auto makeText = [&](Engine::GameObject* obj, const Engine::Color32& colour, int order) {
        auto* mesh = obj->AddComponent<Engine::TextMesh>();
        mesh->SetText(text);
        mesh->SetCharacterSize(kCharacterSize);
        mesh->SetFontSize(fontSize);
        mesh->SetAlignment(Engine::TextAlignment::Center);
        mesh->SetAnchor(Engine::TextAnchor::MiddleCenter);
        mesh->SetColor(Engine::Color(colour));
        mesh->SetFontStyle(Engine::FontStyle::Normal);
        mesh->SetFont(face);
        auto* renderer = obj->GetComponent<Engine::MeshRenderer>();
        // A renderer is added only if the object has none after the text component went on.
        if (!renderer) renderer = obj->AddComponent<Engine::MeshRenderer>();
        if (face) renderer->SetSharedMaterial(face->material());
        renderer->SetSortingOrder(order);
        return mesh;
    };
    Engine::Ref<Engine::TextMesh> mainText(makeText(go, textColor, kTextSortingOrder));

    std::vector<Engine::Ref<Engine::TextMesh>> outlines;
    if (strokeSize > 0.0f) {
        // The copies stand on a circle of this radius, 45 degrees apart. A stroke of 5 gives 0.2,
        // and copy 1 sits at about (0.141, 0.141). As children with local offsets they move and
        // grow with the main text.
        const float d = strokeSize / 25.0f;
        for (int k = 0; k < kOutlineCopies; ++k) {
            const float angle = static_cast<float>(k) * 2.0f * std::numbers::pi_v<float> / kOutlineCopies;
            Engine::GameObject* copy = Engine::GameObject::Create("Outline", go->transform());
            copy->SetLayer(go->layer());
            copy->transform()->SetLocalPosition(Engine::Vector3(d * std::cos(angle), d * std::sin(angle), 0));
            outlines.emplace_back(makeText(copy, strokeColor, kOutlineSortingOrder));
        }
    }

    // Drift toward the screen centre and rise, except near the top, where the text sinks.
    float hx = 0.0f;
    float hy = 0.0f;
    // Without a camera these values stand: no pull to the centre, sideways scatter of 3.5 either
    // way, and downward flight.
    float left = 1.0f;
    float right = 1.0f;
    bool up = false;
    Components::CameraComponent* cameraComponent = s ? s->sceneCamera.Get() : nullptr;
    Engine::Camera* camera = cameraComponent ? cameraComponent->renderCamera.Get() : nullptr;
    if (camera) {
        const Engine::Vector3 v = camera->WorldToViewportPoint(position);
        // The signed distance from the centre is stretched to -1..1 and cubed, so the pull is weak
        // in the middle and strong at the edges: a viewport x of 0.75 gives 0.5 cubed = 0.125, and
        // 1.0 gives 1.
        hx = Engine::Mathf::Sign(v.x - 0.5f) * std::pow(2.0f * std::fabs(v.x - 0.5f), 3.0f);
        hy = Engine::Mathf::Sign(v.y - 0.5f) * std::pow(2.0f * std::fabs(v.y - 0.5f), 3.0f);
        // At most one of left and right is above 0: the one for the half that was touched.
        left = std::fabs(std::clamp(hx, -1.0f, 0.0f));
        right = std::fabs(std::clamp(hx, 0.0f, 1.0f));
        // Touches below a viewport y of about 0.815 rise, since 0.63 cubed is about 0.25.
        up = std::fabs(std::clamp(hy, 0.0f, 1.0f)) < 0.25f;
    }
    // The random drift points inward: at the right edge it lies in -3.5..0, at the left in 0..3.5.
    // The move's target subtracts another 3 * hx.
    const float dx = Uniform(-3.5f * right, 3.5f * left);
    // Between 2.25 and 4.25 units, applied upward or downward.
    const float lift = 5.0f + Uniform(-2.75f, -0.75f);

    Tween::Scale(Tween::Key(go), kFlightTime)->To(2.0f, 2.0f).Tags(tags).Start();
    // The start was placed in world space, so the flight is aimed there too.
    Tween::Move(Tween::Key(go), kFlightTime)
        ->Global()
        .To(Engine::Vector3(position.x + r + dx - 3.0f * hx, position.y + 0.5f + (up ? lift : -lift), position.z))
        .Tags(tags)
        .Start();

    std::weak_ptr<BaseAction> weak = weak_from_this();
    Engine::Ref<Engine::GameObject> textObject(go);
    const Engine::Color32 textColour = textColor;
    const Engine::Color32 strokeColour = strokeColor;
    // Colours and references are copied in, so the fade can finish even when the action no longer
    // exists.
    auto fadeOut = [weak, textObject, mainText, outlines, textColour, strokeColour, tags] {
        Engine::GameObject* obj = textObject.Get();
        if (!obj) return;
        auto fade = Tween::Value(kFadeTime);
        fade->From(1.0f).To(0.0f).Ease(Tween::EaseType::linear).Target(Tween::Key(obj)).Tags(tags);
        fade->OnUpdate([mainText, outlines, textColour, strokeColour](float f) {
            if (Engine::TextMesh* m = mainText.Get()) m->SetColor(WithAlpha(textColour, f));
            // The outline fades twice as fast, or it would show through the thinning text. At f =
            // 0.75 its alpha is 0.5, and from f = 0.5 down it is 0.
            const float outlineAlpha = 1.0f - Engine::Mathf::Clamp01((1.0f - f) * 2.0f);
            for (const auto& ref : outlines)
                if (Engine::TextMesh* m = ref.Get()) m->SetColor(WithAlpha(strokeColour, outlineAlpha));
        });
        fade->OnComplete([weak, textObject] {
            Engine::GameObject* done = textObject.Get();
            if (!done) return;
            if (auto me = std::static_pointer_cast<TapAction>(weak.lock())) {
                auto& list = me->tempObjects;
                // Dropped from the list first, so tempObjects does not grow with every tap; the
                // object is destroyed even if the action is gone.
                list.erase(std::remove_if(list.begin(), list.end(),
                                          [done](const Engine::Ref<Engine::GameObject>& r) { return r.Get() == done; }),
                           list.end());
            }
            Engine::Destroy(done);
        });
        fade->Start();
    };
    auto wait = Tween::Delay(kFadeDelay, std::move(fadeOut));
    // Keyed to the text object like its other tweens, so the stop in StopPlaying reaches the
    // waiting fade too.
    wait->Target(Tween::Key(go)).Tags(tags);
    wait->Start();
}

void TapAction::Bounce(Node* node) {
    Scene* s = scene.Get();
    // Scale tweens already on the node wait for the bounce; the last one found resumes.
    std::shared_ptr<Tween::Base> resume;
    Tween::Iterate(Tween::Key(node), [&resume](const Tween::TweenPtr& t) {
        // Stopped or already paused tweens are left out, so the bounce does not wake one that
        // something else had paused.
        if (!t || t->stop || t->paused || !dynamic_cast<Tween::TweenScale*>(t.get())) return;
        t->Pause();
        resume = t;
    });

    // Read before the bounce starts. The target is relative to it: a rest of (2, 2) with a scale
    // of (0.9, 1.1) goes to (1.8, 2.2) and back.
    const Engine::Vector3 rest = node->transform()->localScale();
    Tween::TagList tags{kBounceTag, BounceTag()};
    if (s) tags.push_back(s->tweenSceneTag);
    std::weak_ptr<BaseAction> weak = weak_from_this();
    Engine::Ref<Node> target(node);
    // Held weakly, so the bounce does not keep the waiting tween alive.
    std::weak_ptr<Tween::Base> resumeLater = resume;
    auto bounce = Tween::Scale(Tween::Key(node), time);
    bounce->To(scale.x * rest.x, scale.y * rest.y).PingPong().Tags(std::move(tags));
    bounce->OnComplete([weak] {
        if (auto me = weak.lock()) me->InvokeRelations("Complete");
    });
    // Completed or stopped alike: the node gets its resting scale back exactly.
    bounce->OnFinal([target, rest, resumeLater] {
        // The scale is restored before the waiting tween goes on, so that tween has the last word
        // on the scale.
        if (Node* n = target.Get()) n->transform()->SetLocalScale(rest);
        if (auto t = resumeLater.lock()) t->Unpause();
    });
    bounce->Start();
}

}  // namespace ZozuVeradi::Actions
