#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "player/actions/BaseAction.h"

namespace ZozuVeradi::Actions {

struct SenderSettings {
    // Null when the data has no integer list under "dispatchers"; then `dispatcher` is used.
    std::shared_ptr<const std::vector<int32_t>> dispatchers;
    int32_t dispatcher = -1;

    static SenderSettings Read(const MapPtr& data, const BaseAction& owner);
    bool operator==(const SenderSettings& other) const;
};

// Fires "Start", then makes the dispatchers it names fire their "Out" exits. Dispatching is a
// direct call, not a relation, so it does not count against the cycle guard.
class SenderAction : public ActionOf<SenderAction, SenderSettings> {
public:
    void In() override;
    // The same as In.
    void Start() override;
};

}  // namespace ZozuVeradi::Actions
