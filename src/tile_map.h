#ifndef TILE_MAP_H
#define TILE_MAP_H

constexpr int map_columns = 10;
constexpr int map_rows = 11;
constexpr int tile_size = 100;

// One layer of the level grid: the tile type of every cell, column first.
class TileMap {
public:
    int tiles[map_columns][map_rows];

    // Reads 110 two-digit fields from input_file, row by row from the top.
    TileMap();
};

#endif
