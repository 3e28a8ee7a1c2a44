#ifndef LEVEL_FIXTURE_H
#define LEVEL_FIXTURE_H

#include <string>

#include "character.h"
#include "collision_map.h"
#include "fields.h"
#include "tile_map.h"
#include "temp_dir.h"

// Level objects built from text in a scratch directory, for tests that set
// their members by hand.
class LevelFixture : public InTempDir {
protected:
    static TileMap empty_layer() { return read<TileMap>(std::string(220, '0')); }
    static CollisionMap empty_table() { return read<CollisionMap>(std::string(162, '0')); }
    // A character at (x, y) with the given feet and one 40 by 60 frame.
    static Character character(int x, int y, int left_dx, int right_dx, int dy) {
        write_file("c.yif", field(1) + field(left_dx) + field(0) + field(right_dx) + field(dy) +
                                field(0) + field(0) + field(40) + field(60) + std::string(32, '0'));
        return Character("c", x, y);
    }

private:
    template <class Reader>
    static Reader read(const std::string& bytes) {
        write_file("level.mif", bytes);
        open_input("level.mif");
        return Reader();
    }
    static std::string field(int v) {
        std::string digits = std::to_string(v);
        return std::string(4 - digits.size(), '0') + digits;
    }
};

#endif
