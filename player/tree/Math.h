#pragma once

#include "engine/core/Behaviour.h"
#include "engine/math/Vector3.h"

namespace ZozuVeradi::Misc {

class Math : public Engine::Behaviour {
public:
    ENGINE_CLONEABLE(Math)

    // The point of the segment start-end nearest to point (start when the segment is empty).
    static Engine::Vector3 FindClosestPointToLine(const Engine::Vector3& start, const Engine::Vector3& end,
                                                  const Engine::Vector3& point);
};

}  // namespace ZozuVeradi::Misc
