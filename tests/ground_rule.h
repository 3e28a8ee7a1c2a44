#ifndef GROUND_RULE_H
#define GROUND_RULE_H

// The rule the ground stages keep together, worked out apart from ground.cpp,
// for the property test and the fuzzer alike.

#include <string>

#include "ground.h"

// Fills every field of table with a value its digits could hold, drawn by
// below(n), which gives 0 .. n - 1.
template <class Below>
void fill_table(CollisionMap& table, Below below) {
    for (int t = 0; t < collision_types; ++t) {
        for (int* two_digits : {table.box_left, table.box_top, table.box_right, table.box_bottom,
                                table.slope_start_x, table.slope_base_y})
            two_digits[t] = below(100);
        for (int* one_digit : {table.slope_run, table.slope_rise, table.slope_dir, table.slope_depth})
            one_digit[t] = below(10);
    }
}

// Reads the character's feet in layer and table as the frame loop would.
// Returns "" when ground_contact gives 0..4 and, for a contact, the foot it
// names stands on a tile type the table has, the snap leaves the feet at
// 100 * row + surface line + 2 and moves them 3 - depth .. 2 pixels;
// otherwise what went wrong.
inline std::string ground_rule_broken(const TileMap& layer, Character c, const CollisionMap& table) {
    c.ground = ground_contact(layer, c, table);
    if (c.ground < no_ground || c.ground > right_on_slope) return "contact kind " + std::to_string(c.ground);
    if (c.ground == no_ground) return "";
    const long long snap = ground_snap(layer, c, table);

    const bool left = c.ground == left_on_box || c.ground == left_on_slope;
    const bool box = c.ground == left_on_box || c.ground == right_on_box;
    const int foot_dx = left ? c.foot_left_dx : c.foot_right_dx;
    const long long feet_y = (long long)c.y + c.foot_dy, row = feet_y / tile_size;
    const long long column = ((long long)c.x + foot_dx) / tile_size;
    const std::string where = "kind " + std::to_string(c.ground) + " at x " + std::to_string(c.x) + ", y " +
                              std::to_string(c.y) + ": ";
    if (column < 0 || column >= map_columns || row < 0 || row >= map_rows) return where + "the foot is off the grid";
    const int t = layer.tiles[column][row];
    if (t < 0 || t >= collision_types) return where + "the tile type is " + std::to_string(t);

    const long long surface = box ? table.box_top[t] : table.slope_base_y[t] + slope_offset(c.x, foot_dx, table, t);
    const long long depth = box ? table.box_bottom[t] - table.box_top[t] : table.slope_depth[t];
    if (feet_y + snap != tile_size * row + surface + 2)
        return where + "snapped feet at " + std::to_string(feet_y + snap) + ", not " +
               std::to_string(tile_size * row + surface + 2);
    if (snap < 3 - depth || snap > 2) return where + "a snap of " + std::to_string(snap);
    return "";
}

#endif
