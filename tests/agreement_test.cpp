// ground_contact and ground_snap agree on every table, layer and position,
// the level's inside and far outside it alike.
#include <cstdint>
#include <random>

#include "ground_rule.h"
#include "level_fixture.h"
#include "motion.h"

namespace {

class Agreement : public LevelFixture {
protected:
    // Raw mt19937 output, not the library's distributions, so every
    // standard library draws the same cases.
    std::mt19937 rng{20240611};
    int below(int bound) { return int(rng() % unsigned(bound)); }
    int between(int low, int high) { return low + int(rng() % uint32_t(int64_t(high) - low + 1)); }

    // Mostly types the table has, some it lacks.
    void fill(TileMap& layer) {
        for (auto& column : layer.tiles)
            for (int& t : column) t = below(4) ? below(collision_types) : between(collision_types, 99);
    }
    // Inside the level and just around it most of the time; sometimes anywhere
    // an int reaches, or at the motion's limits.
    int coordinate(int level_size) {
        switch (below(8)) {
            case 0: return int(rng());
            case 1: return (below(2) ? 1 : -1) * between(position_limit - 200, position_limit);
            default: return between(-200, level_size + 200);
        }
    }
};

TEST_F(Agreement, SnapPutsTheFeetTwoBelowTheSurfaceThatContactFound) {
    TileMap layer = empty_layer();
    CollisionMap table = empty_table();
    int contacts[5] = {};
    for (int level = 0; level < 2000; ++level) {
        fill(layer);
        fill_table(table, [this](int bound) { return below(bound); });
        int left_dx = below(100), right_dx = left_dx + below(100), dy = below(100);
        if (!below(10)) left_dx = below(10000), right_dx = below(10000), dy = below(10000);
        Character c = character(0, 0, left_dx, right_dx, dy);
        for (int position = 0; position < 200; ++position) {
            c.x = coordinate(map_columns * tile_size);
            c.y = coordinate(map_rows * tile_size);
            ASSERT_EQ(ground_rule_broken(layer, c, table), "") << "level " << level;
            ++contacts[ground_contact(layer, c, table)];
        }
    }
    // The cases reach every kind of contact, often.
    for (int kind = left_on_box; kind <= right_on_slope; ++kind) EXPECT_GT(contacts[kind], 500) << kind;
}

}  // namespace
