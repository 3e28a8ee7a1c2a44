// One of the three readers, chosen by READER, on any bytes delivered in text
// mode: a DataError is an answer, anything else a fault.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "character.h"
#include "collision_map.h"
#include "fields.h"
#include "scratch.h"
#include "tile_map.h"

// Each build uses one reader's functions; they stay outside an anonymous
// namespace so the others raise no warning.

// What a reader keeps must fit the fields it came from.
void expect_within(int value, int high) {
    if (value < 0 || value > high) {
        std::fprintf(stderr, "a field gave %d, outside 0..%d\n", value, high);
        std::abort();
    }
}

void check(const TileMap& layer) {
    for (const auto& column : layer.tiles)
        for (int t : column) expect_within(t, 99);
}

void check(const CollisionMap& table) {
    for (int t = 0; t < collision_types; ++t) {
        for (const int* two_digits : {table.box_left, table.box_top, table.box_right, table.box_bottom,
                                      table.slope_start_x, table.slope_base_y, table.reserved})
            expect_within(two_digits[t], 99);
        for (const int* one_digit : {table.slope_run, table.slope_rise, table.slope_dir, table.slope_depth})
            expect_within(one_digit[t], 9);
    }
}

void check(const Character& c) {
    for (int value : {c.foot_left_dx, c.header_value_3, c.foot_right_dx, c.foot_dy}) expect_within(value, 9999);
    const std::vector<int>* tables[] = {&c.frame_src_x,    &c.frame_src_y,    &c.frame_width,   &c.frame_height,
                                        &c.frame_value_5,  &c.frame_value_6,  &c.frame_value_7, &c.frame_value_8,
                                        &c.frame_value_9,  &c.frame_value_10, &c.frame_value_11, &c.frame_value_12};
    for (const std::vector<int>* table : tables) {
        // The drawing takes entry 0 of each, so there must be one.
        if (table->empty() || table->size() != c.frame_src_x.size()) std::abort();
        for (int value : *table) expect_within(value, 9999);
    }
}

template <class Reader>
Reader read_input(const std::string& path) {
    return read_file<Reader>(path.c_str());
}

template <>
Character read_input<Character>(const std::string&) {
    return Character((scratch_dir() + "/in").c_str(), 200, 200);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string path = write_input("in.yif", data, size);
    try {
        check(read_input<READER>(path));
    } catch (const DataError&) {
    }
    return 0;
}
