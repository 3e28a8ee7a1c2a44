#ifndef FRAME_H
#define FRAME_H

#include "camera.h"
#include "character.h"
#include "collision_map.h"
#include "motion.h"
#include "tile_map.h"

// The moving parts of play.
struct Actors {
    Character& player;
    Motion& fall_motion;
    Motion& right_motion;
    Motion& left_motion;
    Point& camera;
};

// One frame of play up to drawing: ground contact and snap or fall, the right
// then the left walk, and the camera. Each walk reads its key as it starts.
void play_stages(Actors& actors, const TileMap& layer_3, const CollisionMap& collision_map,
                 const volatile char& right_key, const volatile char& left_key);

#endif
