#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Color32.h"
#include "engine/math/Vector3.h"
#include "foundation/tween/Tween.h"
#include "player/assets/AssetsManager.h"
#include "player/components/BaseComponent.h"

namespace ZozuVeradi {
class BaseBehaviour;
class Node;
}  // namespace ZozuVeradi

namespace ZozuVeradi::Components {

class MeshComponent;

// One key of a keyframe track as the data gives it.
struct TimelineKey {
    // The ease of the segment that starts at this key (from its name, "Power1.easeIn" ...).
    float (*ease)(float) = nullptr;
    float time = 0.0f;
    float value = 0.0f;
    bool operator==(const TimelineKey&) const = default;
};

// One keyframe track as the data gives it: the keys of one property of one node.
struct TimelineTrack {
    int32_t targetId = 0;
    std::string key;
    // Ascending in time (sorted when read).
    std::vector<TimelineKey> keys;
    bool operator==(const TimelineTrack&) const = default;
};

// What a timeline reads from its table: either the key of its frame-by-frame asset, or its
// keyframe tracks. The tracks are shared with copies and never written to.
struct TimelineSettings {
    // "swf": the decoded-map asset of a frame-by-frame animation.
    std::optional<std::string> swf;
    std::shared_ptr<const std::vector<TimelineTrack>> tracks;
    // The largest key time of the tracks.
    float tracksTime = 0.0f;

    static TimelineSettings Read(const MapPtr& data, const BaseComponent& owner);
    bool operator==(const TimelineSettings& o) const;
};

// Plays an animation authored in the book's editor: keyframe tracks that move, turn, scale
// and fade nodes of the book by id, or a frame-by-frame vector animation whose pieces are
// the mesh nodes under the timeline's node, matched by name. Actions drive it, by seeking
// (SetTime, SetFrame) under their own tweens or through Play, Pause, Resume and Stop.
class TimelineComponent : public ComponentOf<TimelineComponent, TimelineSettings> {
public:
    // Frame-by-frame lengths are in pixels; this many make one world unit.
    static constexpr float kPixelsPerUnit = 50.0f;

    using EaseFunction = float (*)(float);

    struct TimelineItem {
        EaseFunction easyCallback = nullptr;
        float time = 0.0f;
        float value = 0.0f;
    };

    // One keyframe track at run time.
    struct Timeline {
        using UpdateCallback = void (*)(Timeline&, float);

        int32_t targetId = 0;
        Engine::Ref<Node> target;
        std::string key;
        UpdateCallback updateCallback = nullptr;
        int32_t currentIndex = 0;
        std::vector<TimelineItem> timeline;
        Engine::Vector3 position;
        Engine::Vector3 rotation;
        Engine::Vector3 scale;
        Engine::Vector3 initialPosition;
        Engine::Vector3 initialRotation;
        Engine::Vector3 initialScale;
        float initialOpacity = 1.0f;
    };

    // A frame-by-frame animation, built from its decoded map.
    struct SwfData {
        struct Character {
            float width = 0.0f;
            float height = 0.0f;
            float pivotX = 0.0f;
            float pivotY = 0.0f;
        };
        struct Frame {
            // The frame's own map (part of the shared asset; only read).
            MapPtr h;
            bool ready = false;
            int16_t depth = 0;
            float translateX = 0.0f;
            float translateY = 0.0f;
            float rotate0 = 0.0f;
            float rotate1 = 0.0f;
            float scaleX = 1.0f;
            float scaleY = 1.0f;
            Engine::Color32 color{255, 255, 255, 255};
        };
        struct Timeline {
            std::string name;
            Character character;
            Engine::Ref<MeshComponent> meshComponent;
            // One slot per frame of the timeline's list; empty: not shown at that frame.
            std::vector<std::optional<Frame>> frames;

            // The frame at `index` with its values resolved; null when not shown there.
            const Frame* GetFrame(int32_t index);
        };

        int32_t currentFrame = -1;
        int32_t framesCount = 0;
        int32_t minDepth = 0;
        int32_t maxDepth = 0;
        float frameRate = 0.0f;
        std::vector<Character> characters;
        std::vector<Timeline> timelines;

        // Null, with the reason logged, for a map that cannot be played (no frames, or a frame
        // rate that is not above 0).
        static std::unique_ptr<SwfData> Build(const MapPtr& map);
    };

    TimelineComponent();
    ~TimelineComponent() override;

    void Reset() override;

    bool HasData() const { return !timelines.empty() || swfData != nullptr; }
    bool IsSWF() const { return swfData != nullptr; }
    float FrameRate() const { return frameRate_; }
    float TotalTime() const { return totalTime_; }
    int32_t FramesCount() const { return framesCount_; }
    float CurrentTime() const { return currentTime; }
    int32_t CurrentFrame() const { return swfData ? swfData->currentFrame : 0; }

    void SetTime(float time);
    void SetFrame(int32_t frame);
    // Plays from startTime (from 0 when outside 0..TotalTime) to the end, then puts every
    // animated node back in the pose it had here and runs onComplete.
    void Play(float startTime, std::function<void()> onComplete = {});
    void Pause();
    void Resume(std::function<void()> onComplete = {});
    void Stop();
    bool IsPlaying() const { return tween != nullptr; }

    // Takes a delivery of the frame-by-frame asset (null: it was released).
    void OnSwfData(const MapPtr& map);

    static EaseFunction GetEasyFunction(std::string_view name);
    static float easyNone(float) { return 0.0f; }
    static Timeline::UpdateCallback GetUpdateCallback(std::string_view key);
    // Every named node below `node`, depth first; the first node met with a name keeps it.
    static void PopulateNodes(const BaseBehaviour* node, std::unordered_map<std::string, Node*>& nodes);

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    std::vector<Timeline> timelines;
    std::unique_ptr<SwfData> swfData;
    std::shared_ptr<Tween::TweenValue> tween;
    float currentTime = 0.0f;

protected:
    // The run-time tracks from the settings, or the subscription to the frame-by-frame asset.
    void Prepare() override;

private:
    void StopTween();
    void BindSwfTimelines();
    void ApplyTrack(Timeline& track, float time);
    void RestoreInitialPoses();

    float frameRate_ = 0.0f;
    float totalTime_ = 0.0f;
    int32_t framesCount_ = 0;
    Engine::Ref<AssetsManager> assets_;
    AssetsManager::CallbackPtr swfRegister_;
};

}  // namespace ZozuVeradi::Components
