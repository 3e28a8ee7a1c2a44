#ifndef GROUND_H
#define GROUND_H

#include "character.h"
#include "collision_map.h"
#include "tile_map.h"

// What ground_contact finds under the feet.
enum { no_ground = 0, left_on_box = 1, right_on_box = 2, left_on_slope = 3, right_on_slope = 4 };

// Reads the slope of tile type t in table at the foot at character_x + foot_offset.
// Returns that foot's slope line relative to slope_base_y[t]: 0 for a flat
// slope or a type the table has no entry for. Changes nothing.
int slope_offset(int character_x, int foot_offset, const CollisionMap& table, int t);

// Reads the feet of character and the tiles of layer under them, looked up in table.
// Returns the contact, no_ground .. right_on_slope; a foot outside the grid or on
// a type the table lacks finds no ground. Changes nothing.
int ground_contact(const TileMap& layer, const Character& character, const CollisionMap& table);

// Reads the same as ground_contact, and the contact kind in character.ground.
// Returns the pixels to add to y so that the feet lie 2 below the surface line
// touched; 0 for no contact. Changes nothing.
int ground_snap(const TileMap& layer, const Character& character, const CollisionMap& table);

#endif
