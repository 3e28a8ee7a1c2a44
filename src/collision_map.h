#ifndef COLLISION_MAP_H
#define COLLISION_MAP_H

constexpr int collision_types = 9;

// Where ground lies inside a tile of each type 0..8, in in-tile pixels:
// a solid box and a slope band.
class CollisionMap {
public:
    int box_left[collision_types];       // box x, both edges included
    int box_top[collision_types];        // box rows from box_top (included) ...
    int box_right[collision_types];
    int box_bottom[collision_types];     // ... to box_bottom (excluded)
    int slope_start_x[collision_types];  // where the slope's steps are counted from
    int slope_base_y[collision_types];   // the slope line at slope_start_x
    int slope_run[collision_types];      // pixels per step; 0 is a flat line
    int slope_rise[collision_types];     // pixels the line moves per step
    int slope_dir[collision_types];      // 0 climbs to the right, otherwise descends
    int slope_depth[collision_types];    // thickness of the contact band below the line
    int reserved[collision_types];

    // Reads nine 18-character records from input_file, one per type.
    CollisionMap();
};

#endif
