#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

class AudioMixer;

// A node of a mixer's group tree. Sources routed to a group are attenuated by the group's
// volume and by those of its parents.
class AudioMixerGroup {
public:
    const std::string& name() const { return name_; }
    std::shared_ptr<AudioMixer> audioMixer() const { return mixer_.lock(); }
    std::shared_ptr<AudioMixerGroup> parent() const { return parent_.lock(); }
    // Path from the master group, e.g. "Master/Scene".
    std::string path() const;

    // Own volume in decibels (0 = unchanged).
    float volumeDb() const { return volumeDb_; }
    // Linear gain of this group and all its parents.
    float gain() const;

private:
    friend class AudioMixer;
    std::string name_;
    std::weak_ptr<AudioMixer> mixer_;
    std::weak_ptr<AudioMixerGroup> parent_;
    float volumeDb_ = 0.0f;
};

// A mixer: a tree of groups under "Master" and exposed float parameters that drive the
// groups' volumes in decibels (-80 dB and below is silence).
class AudioMixer : public std::enable_shared_from_this<AudioMixer> {
public:
    static constexpr float kMinDb = -80.0f;
    static constexpr float kMaxDb = 20.0f;

    static std::shared_ptr<AudioMixer> Create(std::string name);

    const std::string& name() const { return name_; }
    const std::shared_ptr<AudioMixerGroup>& master() const { return groups_.front(); }

    // Adds a group under `parent` (the master when null or of another mixer).
    std::shared_ptr<AudioMixerGroup> AddGroup(std::string name,
                                              const std::shared_ptr<AudioMixerGroup>& parent = {});
    // Groups whose path contains `subPath` (case-sensitive), in creation order; an empty
    // text matches every group.
    std::vector<std::shared_ptr<AudioMixerGroup>> FindMatchingGroups(std::string_view subPath) const;

    // Exposes the volume of `group` as the parameter `name` with its default in dB.
    // Re-exposing a name moves it to the new group.
    void ExposeVolume(std::string name, const std::shared_ptr<AudioMixerGroup>& group,
                      float defaultDb = 0.0f);
    bool HasParameter(std::string_view name) const;

    // False when no parameter has that name. Values are clamped to [-80, 20] dB.
    bool SetFloat(std::string_view name, float value);
    bool GetFloat(std::string_view name, float& value) const;
    // Back to the parameter's default.
    bool ClearFloat(std::string_view name);

private:
    struct Parameter {
        std::weak_ptr<AudioMixerGroup> group;
        float defaultDb = 0.0f;
    };
    AudioMixer() = default;
    const Parameter* Find(std::string_view name) const;

    std::string name_;
    std::vector<std::shared_ptr<AudioMixerGroup>> groups_;
    std::map<std::string, Parameter, std::less<>> parameters_;
};

// Linear gain of a level in decibels; 0 at or below -80 dB.
float DecibelsToGain(float db);

}  // namespace Engine
