#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "engine/math/Color32.h"
#include "player/components/BaseComponent.h"

namespace ZozuVeradi::Components {

class AudioComponent;

// One timed word of a narration; current while from <= t < to.
struct KaraokeItem {
    int32_t index = 0;
    float from = 0.0f;
    float to = 0.0f;
    bool operator==(const KaraokeItem&) const = default;
};

// What a karaoke text reads from its table: the highlight colour and the words' timings for
// the locale (else "default"); "timings" is dropped from the table once read.
struct KaraokeSettings {
    Engine::Color32 highlightColor{255, 255, 255, 255};
    std::vector<KaraokeItem> items;

    static KaraokeSettings Read(const MapPtr& data, const BaseComponent& owner);
    bool operator==(const KaraokeSettings&) const = default;
};

// Highlights the words of a narrated text while the node's audio component plays: every
// frame it reads the narration clock, finds the timed word under it and hands the range of
// word positions to highlight to the text's materials (on read pages of the 3D book, to the
// scene's two page materials together with this text's ordinal on the page).
class KaraokeComponent : public ComponentOf<KaraokeComponent, KaraokeSettings> {
public:
    enum class HighlightType : int32_t { Word = 0, Fill = 1 };

    using Item = KaraokeItem;

    KaraokeComponent();
    ~KaraokeComponent() override;

    void Reset() override;

    // Hands the range [from, to) of word positions to the shader.
    void UpdateMaterial(float from, float to);

    void Update() override;
    void OnDisable() override;

    HighlightType highlightType = HighlightType::Word;
    // Called once when the narration stops, then cleared.
    std::function<void()> onComplete;
    // Whether the narration was playing as seen in the previous frame.
    bool isPlaying = false;
    std::optional<Item> currentItem;
    // Ordinal of this text on a read page; -1 until computed.
    int32_t karaokeIndex = -1;

private:
    AudioComponent* Audio() const;
    void ComputeKaraokeIndex();
};

}  // namespace ZozuVeradi::Components
