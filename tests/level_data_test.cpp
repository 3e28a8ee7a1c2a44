// The bundled level: files the game can use as they are.
#include <filesystem>
#include <string>

#include "allegro_memory.h"
#include "character.h"
#include "fields.h"
#include "load.h"
#include "start.h"
#include "tile_map.h"

#include <gtest/gtest.h>

namespace {

class LevelData : public ::testing::Test {
protected:
    void SetUp() override {
        start_allegro_without_screen();
        home = std::filesystem::current_path();
        std::filesystem::current_path(LEVEL_DIR);
        set_color_conversion(COLORCONV_NONE);  // the file's own colours
    }
    void TearDown() override {
        set_color_conversion(COLORCONV_TOTAL);
        std::filesystem::current_path(home);
    }
    static BITMAP* image(const char* name) { return load_image(name, palette); }
    // How many pixels the game will draw see-through.
    static int masked_pixels(BITMAP* b) {
        int masked = 0;
        for (int y = 0; y < b->h; ++y)
            for (int x = 0; x < b->w; ++x) masked += getpixel(b, x, y) == makecol_depth(24, 255, 0, 255);
        return masked;
    }

    std::filesystem::path home;
    static inline PALETTE palette;
};

TEST_F(LevelData, OnlyExactMagentaBecomesSeeThrough) {
    // Loading at 16 bits keeps the top 5, 6 and 5 bits, so near-magenta would vanish too.
    for (const char* name : {"splash.bmp", "bg1.bmp", "bg2.bmp", "bg3.bmp", "talvo.bmp"}) {
        BITMAP* b = image(name);
        ASSERT_EQ(bitmap_color_depth(b), 24) << name;
        for (int y = 0; y < b->h; ++y)
            for (int x = 0; x < b->w; ++x) {
                int c = getpixel(b, x, y), r = getr24(c), g = getg24(c), bl = getb24(c);
                bool becomes_mask = r >> 3 == 31 && g >> 2 == 0 && bl >> 3 == 31;
                bool magenta = r == 255 && g == 0 && bl == 255;
                ASSERT_EQ(becomes_mask, magenta) << name << " at " << x << "," << y;
            }
        destroy_bitmap(b);
    }
}

TEST_F(LevelData, BackdropIsOpaqueAndTheFrontHasSeeThroughParts) {
    // An opaque backdrop is what keeps the character from leaving a trail.
    BITMAP* back = image("bg1.bmp");
    BITMAP* front = image("bg3.bmp");
    EXPECT_EQ(masked_pixels(back), 0);
    EXPECT_GT(masked_pixels(front), 0);
    destroy_bitmap(back);
    destroy_bitmap(front);
}

TEST_F(LevelData, EveryTileTypeHasItsBlockInTheSheet) {
    struct Pair { const char* map; const char* sheet; };
    for (Pair p : {Pair{"map1.mif", "bg1.bmp"}, Pair{"map2.mif", "bg2.bmp"}, Pair{"map3.mif", "bg3.bmp"}}) {
        TileMap map = read_file<TileMap>(p.map);
        BITMAP* sheet = image(p.sheet);
        EXPECT_EQ(sheet->h, tile_size) << p.sheet;
        for (int c = 0; c < map_columns; ++c)
            for (int r = 0; r < map_rows; ++r)
                EXPECT_LE((map.tiles[c][r] + 1) * tile_size, sheet->w) << p.map << " " << c << "," << r;
        destroy_bitmap(sheet);
    }
}

TEST_F(LevelData, GroundLayerUsesOnlyTypesTheCollisionTableHas) {
    TileMap map = read_file<TileMap>("map3.mif");
    // The table has types 0 to 8; a foot on a tile with a higher number would find no ground.
    for (int c = 0; c < map_columns; ++c)
        for (int r = 0; r < map_rows; ++r) EXPECT_LT(map.tiles[c][r], 9) << c << "," << r;
}

TEST_F(LevelData, CharacterFrameLiesInItsSheet) {
    Character talvo = start_player();
    BITMAP* sheet = image(talvo.sheet_name);
    EXPECT_LE(talvo.frame_src_x[0] + talvo.frame_width[0], sheet->w);
    EXPECT_LE(talvo.frame_src_y[0] + talvo.frame_height[0], sheet->h);
    // Its feet stand inside the frame.
    EXPECT_LE(talvo.foot_right_dx, talvo.frame_width[0]);
    EXPECT_LE(talvo.foot_dy, talvo.frame_height[0]);
    BITMAP* frame = create_sub_bitmap(sheet, talvo.frame_src_x[0], talvo.frame_src_y[0],
                                      talvo.frame_width[0], talvo.frame_height[0]);
    int masked = masked_pixels(frame);
    EXPECT_GT(masked, 0);
    EXPECT_LT(masked, frame->w * frame->h);
    destroy_bitmap(frame);
    destroy_bitmap(sheet);
}

}  // namespace
