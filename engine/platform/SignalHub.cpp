/*
 * Holds the signal map as a function-local static, built on first use.
 */
#include "engine/platform/SignalHub.h"

namespace Engine {

std::unordered_map<std::type_index, std::unique_ptr<SignalBase>>& SignalHub::signals() {
    static std::unordered_map<std::type_index, std::unique_ptr<SignalBase>> map;
    return map;
}

} // namespace Engine
