/*
 * Fills a layer from input_file, which must be open already.
 */
#include "tile_map.h"

#include "fields.h"

TileMap::TileMap() {
    for (int row = 0; row < map_rows; ++row)
        for (int column = 0; column < map_columns; ++column)
            tiles[column][row] = read_field(2);
}
