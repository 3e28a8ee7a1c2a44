#ifndef LEVEL_FIXTURE_H
#define LEVEL_FIXTURE_H

#include <initializer_list>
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
        write_file("c.yif", info({1, left_dx, 0, right_dx, dy, 0, 0, 40, 60, 0, 0, 0, 0, 0, 0, 0, 0}));
        return Character("c", x, y);
    }
    // Reader built from bytes written to "data.mif".
    template <class Reader>
    static Reader read(const std::string& bytes) {
        write_file("data.mif", bytes);
        return read_file<Reader>("data.mif");
    }
    // The fields of an info file, four digits each.
    static std::string info(std::initializer_list<int> fields) {
        std::string s;
        for (int f : fields) {
            std::string digits = std::to_string(f);
            s += std::string(4 - digits.size(), '0') + digits;
        }
        return s;
    }
};

#endif
