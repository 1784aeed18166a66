/*
 * Keeps a tree of volume groups and turns their decibel levels into one linear gain. The mixer
 * owns its groups, while groups point to mixer and parent weakly, so no ownership cycle forms.
 * Named parameters write a group's level, and gain() works out the product up the tree on each
 * call, so nothing cached needs refreshing.
 */
#include "engine/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>

namespace Engine {

float DecibelsToGain(float db) {
    // Written as a negated comparison so that NaN also gives silence.
    if (!(db > AudioMixer::kMinDb)) return 0.0f;
    // Every 20 dB is a factor of ten: -20 gives 0.1, and anything above 20 is held at 10.
    return std::pow(10.0f, std::min(db, AudioMixer::kMaxDb) / 20.0f);
}

std::string AudioMixerGroup::path() const {
    auto p = parent();
    return p ? p->path() + "/" + name_ : name_;
}

float AudioMixerGroup::gain() const {
    float g = DecibelsToGain(volumeDb_);
    // Levels multiply up the tree: -20 dB under a -20 dB parent gives 0.1 * 0.1 = 0.01. A silent
    // group ends the walk early.
    for (auto p = parent(); p && g > 0.0f; p = p->parent()) g *= DecibelsToGain(p->volumeDb_);
    return g;
}

std::shared_ptr<AudioMixer> AudioMixer::Create(std::string name) {
    std::shared_ptr<AudioMixer> mixer(new AudioMixer());
    mixer->name_ = std::move(name);
    auto master = std::make_shared<AudioMixerGroup>();
    master->name_ = "Master";
    master->mixer_ = mixer;
    // The master must be the first entry, because master() returns groups_.front().
    mixer->groups_.push_back(std::move(master));
    return mixer;
}

std::shared_ptr<AudioMixerGroup> AudioMixer::AddGroup(std::string name,
                                                      const std::shared_ptr<AudioMixerGroup>& parent) {
    auto group = std::make_shared<AudioMixerGroup>();
    group->name_ = std::move(name);
    group->mixer_ = weak_from_this();
    const bool ours = parent && parent->audioMixer().get() == this;
    group->parent_ = ours ? parent : master();
    groups_.push_back(group);
    return group;
}

std::vector<std::shared_ptr<AudioMixerGroup>> AudioMixer::FindMatchingGroups(std::string_view subPath) const {
    std::vector<std::shared_ptr<AudioMixerGroup>> found;
    // Searches the whole path, so "Scene" also finds the groups below "Master/Scene".
    for (const auto& g : groups_)
        if (g->path().find(subPath) != std::string::npos) found.push_back(g);
    return found;
}

void AudioMixer::ExposeVolume(std::string name, const std::shared_ptr<AudioMixerGroup>& group,
                              float defaultDb) {
    if (!group || group->audioMixer().get() != this) return;
    defaultDb = std::clamp(defaultDb, kMinDb, kMaxDb);
    parameters_[std::move(name)] = Parameter{group, defaultDb};
    // Exposing sets the group's level at once. A group that held this name before keeps its last
    // level.
    group->volumeDb_ = defaultDb;
}

const AudioMixer::Parameter* AudioMixer::Find(std::string_view name) const {
    auto it = parameters_.find(name);
    return it == parameters_.end() ? nullptr : &it->second;
}

bool AudioMixer::HasParameter(std::string_view name) const { return Find(name) != nullptr; }

bool AudioMixer::SetFloat(std::string_view name, float value) {
    const Parameter* p = Find(name);
    // NaN is refused here because std::clamp would let it through.
    if (!p || std::isnan(value)) return false;
    auto group = p->group.lock();
    if (!group) return false;
    group->volumeDb_ = std::clamp(value, kMinDb, kMaxDb);
    return true;
}

bool AudioMixer::GetFloat(std::string_view name, float& value) const {
    const Parameter* p = Find(name);
    if (!p) return false;
    auto group = p->group.lock();
    if (!group) return false;
    // Reads the group itself, so two parameters on one group see each other's changes. On failure
    // value is left alone.
    value = group->volumeDb_;
    return true;
}

bool AudioMixer::ClearFloat(std::string_view name) {
    const Parameter* p = Find(name);
    if (!p) return false;
    return SetFloat(name, p->defaultDb);
}

}  // namespace Engine
