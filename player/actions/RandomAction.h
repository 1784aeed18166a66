#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include "player/actions/BaseAction.h"

namespace ZozuVeradi::Actions {

struct RandomSettings {
    bool unique = false;

    static RandomSettings Read(const MapPtr& data, const BaseAction& owner);
    bool operator==(const RandomSettings&) const = default;
};

// Each start fires "Start" and then runs one of the relations whose exit name is
// "Random". With `unique` every candidate comes once per cycle in shuffled order, and the
// last of a cycle never opens the next one.
class RandomAction : public ActionOf<RandomAction, RandomSettings> {
public:
    // The current App's random source of every random action; tests seed it.
    static std::mt19937& Source();
    static void Seed(uint32_t seed);

    void Start() override;

    // The next position in the shuffled order.
    int32_t uniqueIndex = 0;
    // The candidates; built on the first start.
    std::optional<std::vector<Relation>> randomRelations;

protected:
    void Subscribe() override;

private:
    // Fisher-Yates over the candidates, leaving position `fixed` (-1: none) in place.
    void Shuffle(int32_t fixed);
};

}  // namespace ZozuVeradi::Actions
