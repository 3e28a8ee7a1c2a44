#include "view.h"

void draw_tile_layer(BITMAP* target, const TileMap& map, int camera_x, int camera_y, BITMAP* sheet,
                     int outside) {
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 5; ++c) {
            int column = camera_x / tile_size + c, row = camera_y / tile_size + r;
            int x = column * tile_size - camera_x, y = row * tile_size - camera_y;
            if (column >= 0 && column < map_columns && row >= 0 && row < map_rows)
                masked_blit(sheet, target, map.tiles[column][row] * tile_size, 0, x, y, tile_size, tile_size);
            else if (outside != see_through)
                rectfill(target, x, y, x + tile_size - 1, y + tile_size - 1, outside);
        }
    }
}

void compose_frame(BITMAP* back_buffer, BITMAP* display, const Point& camera,
                   const TileMap& layer_1, BITMAP* tile_sheet_1,
                   const TileMap& layer_3, BITMAP* tile_sheet_3, const Character& player) {
    // The back buffer is never cleared: without the black, earlier frames
    // would show beyond the level's edges.
    draw_tile_layer(back_buffer, layer_1, camera.x, camera.y, tile_sheet_1, makecol(0, 0, 0));
    draw_tile_layer(back_buffer, layer_3, camera.x, camera.y, tile_sheet_3, see_through);
    masked_blit(player.sheet, back_buffer, player.frame_src_x[0], player.frame_src_y[0],
                player.x - camera.x, player.y - camera.y, player.frame_width[0], player.frame_height[0]);
    blit(back_buffer, display, 0, 0, 0, 0, view_width, view_height);
}
