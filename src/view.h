#ifndef VIEW_H
#define VIEW_H

#include <allegro.h>

#include "camera.h"
#include "character.h"
#include "tile_map.h"

constexpr int view_width = 320;
constexpr int view_height = 200;

// For draw_tile_layer: leave the cells outside the grid as they are.
constexpr int see_through = -1;

// Draws onto target the 5 by 3 cells of map that the camera sees, tile type t
// taken from (100 t, 0) of sheet; cells outside the grid are filled with the
// colour outside, unless it is see_through.
void draw_tile_layer(BITMAP* target, const TileMap& map, int camera_x, int camera_y, BITMAP* sheet,
                     int outside);

// Draws layer 1, layer 3 and the player's first frame onto back_buffer and
// copies its top-left 320 by 200 pixels to display. Beyond the level's edges
// the view is black.
void compose_frame(BITMAP* back_buffer, BITMAP* display, const Point& camera,
                   const TileMap& layer_1, BITMAP* tile_sheet_1,
                   const TileMap& layer_3, BITMAP* tile_sheet_3, const Character& player);

#endif
