#include "frame.h"

#include "ground.h"

void play_stages(Actors& actors, const TileMap& layer_3, const CollisionMap& collision_map,
                 const volatile char& right_key, const volatile char& left_key) {
    Character& player = actors.player;
    player.ground = ground_contact(layer_3, player, collision_map);
    if (player.ground) player.y += ground_snap(layer_3, player, collision_map);
    if (!player.ground) fall_step(actors.fall_motion, player.y);
    if (!player.blocked_right) walk_step(actors.right_motion, right_key != 0, player.x, +1);
    if (!player.blocked_left) walk_step(actors.left_motion, left_key != 0, player.x, -1);
    camera_follow(actors.camera, player);
}
