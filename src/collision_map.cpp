/*
 * Fills the tables type by type from the already opened input stream, so the order of reads is the
 * file format.
 */
#include "collision_map.h"

#include "fields.h"

CollisionMap::CollisionMap() {
    for (int t = 0; t < collision_types; ++t) {
        box_left[t] = read_field(2);
        box_top[t] = read_field(2);
        box_right[t] = read_field(2);
        box_bottom[t] = read_field(2);
        slope_start_x[t] = read_field(2);
        slope_base_y[t] = read_field(2);
        // Single digits limit run and rise to 0 to 9.
        slope_run[t] = read_field(1);
        slope_rise[t] = read_field(1);
        // The file has the depth before the direction.
        slope_depth[t] = read_field(1);
        slope_dir[t] = read_field(1);
        reserved[t] = read_field(2);
    }
}
