/*
 * Works out what the feet stand on by looking up the tile type under each foot in the collision
 * table. ground_contact picks the kind of contact, its caller stores that in the character, and
 * ground_snap turns it into a vertical correction. Both use the same footing and slope line, so
 * the position must not change between the two calls.
 */
#include "ground.h"

namespace {

// The two tiles under the feet, as both ground stages must see them.
struct Footing {
    int left_type;   // -1 where the foot finds no tile the table describes
    int right_type;
    int in_tile_y;   // the feet share one row
};

// 64 bits, so that feet far outside the level never overflow.
long long feet_y(const Character& c) { return (long long)c.y + c.foot_dy; }

// Division rounds towards zero, so a foot at -1 to -99 still falls in column or row 0.
int type_under(const TileMap& layer, long long foot_x, long long foot_y) {
    long long column = foot_x / tile_size, row = foot_y / tile_size;
    if (column < 0 || column >= map_columns || row < 0 || row >= map_rows) return -1;
    int t = layer.tiles[column][row];
    return t >= 0 && t < collision_types ? t : -1;
}

Footing footing(const TileMap& layer, const Character& c) {
    long long y = feet_y(c);
    return {type_under(layer, (long long)c.x + c.foot_left_dx, y),
            type_under(layer, (long long)c.x + c.foot_right_dx, y), int(y % tile_size)};
}

int slope_line(const Character& c, int foot_dx, const CollisionMap& table, int t) {
    return table.slope_base_y[t] + slope_offset(c.x, foot_dx, table, t);
}

// The bottom row is excluded here, while across_box includes its right column.
bool in_box(const CollisionMap& table, int t, int in_tile_y) {
    return table.box_top[t] <= in_tile_y && in_tile_y < table.box_bottom[t];
}

bool across_box(const CollisionMap& table, int t, const Character& c, int foot_dx) {
    int in_tile_x = int(((long long)c.x + foot_dx) % tile_size);
    return table.box_left[t] <= in_tile_x && in_tile_x <= table.box_right[t];
}

bool in_band(const CollisionMap& table, int t, const Character& c, int foot_dx, int in_tile_y) {
    int line = slope_line(c, foot_dx, table, t);
    return line <= in_tile_y && in_tile_y < line + table.slope_depth[t];
}

}  // namespace

// A run of 0 has to return before the division below.
int slope_offset(int character_x, int foot_offset, const CollisionMap& table, int t) {
    if (t < 0 || t >= collision_types || table.slope_run[t] == 0) return 0;
    int d = int(((long long)character_x + foot_offset) % tile_size) - table.slope_start_x[t];
    int direction = table.slope_dir[t] == 0 ? -1 : 1;
    // Dividing first makes the line a staircase: d 9, run 4 and rise 2 give 2 * 2 = 4, or -4 when
    // slope_dir is 0.
    return d / table.slope_run[t] * direction * table.slope_rise[t];
}

int ground_contact(const TileMap& layer, const Character& c, const CollisionMap& table) {
    Footing f = footing(layer, c);
    // A box whose rows hold the feet decides at once, even when the foot is beside it.
    if (f.left_type >= 0 && in_box(table, f.left_type, f.in_tile_y))
        return across_box(table, f.left_type, c, c.foot_left_dx) ? left_on_box : no_ground;
    if (f.right_type >= 0 && in_box(table, f.right_type, f.in_tile_y))
        return across_box(table, f.right_type, c, c.foot_right_dx) ? right_on_box : no_ground;
    // Slopes count only when neither box has the feet within its rows; again the left foot goes
    // first.
    if (f.left_type >= 0 && in_band(table, f.left_type, c, c.foot_left_dx, f.in_tile_y))
        return left_on_slope;
    if (f.right_type >= 0 && in_band(table, f.right_type, c, c.foot_right_dx, f.in_tile_y))
        return right_on_slope;
    return no_ground;
}

int ground_snap(const TileMap& layer, const Character& c, const CollisionMap& table) {
    bool box = c.ground == left_on_box || c.ground == right_on_box;
    bool slope = c.ground == left_on_slope || c.ground == right_on_slope;
    bool left = c.ground == left_on_box || c.ground == left_on_slope;
    Footing f = footing(layer, c);
    int t = left ? f.left_type : f.right_type;
    // Testing t keeps a stored contact that no longer fits the position from indexing the table
    // with -1.
    if (!(box || slope) || t < 0) return 0;
    int surface = box ? table.box_top[t] : slope_line(c, left ? c.foot_left_dx : c.foot_right_dx, table, t);
    // With the surface at 40 and the feet at 45 this gives -3, a move up to 42.
    return surface + 2 - f.in_tile_y;
}
