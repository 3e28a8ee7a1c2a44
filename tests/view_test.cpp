/*
 * Checks where tiles and the character land by drawing into memory bitmaps and reading single
 * pixels back. The fixture paints a sheet with one plain colour per tile type and fills a layer
 * whose neighbouring cells differ in type, so a pixel's colour tells which cell was drawn there.
 * The first tests call draw_tile_layer alone on the back buffer; the last runs compose_frame and
 * looks at the display too. Bitmaps start out in a known colour, so pixels that should stay
 * untouched can be checked as well.
 */
#include "view.h"

#include "allegro_memory.h"
#include "level_fixture.h"

namespace {

// A colour per tile type that no other type shares.
int type_colour(int t) { return makecol16(10 + 20 * (t % 10), 7 * t, 250 - 2 * t); }

class View : public LevelFixture {
protected:
    // Allegro must be started before any bitmap is created. The back buffer is larger than the 460
    // by 300 pixels that the first test expects to be covered, so drawing too far shows.
    void SetUp() override {
        start_allegro_without_screen();
        back_buffer = create_bitmap(500, 400);
        clear_to_color(back_buffer, old);
        sheet = create_bitmap(100 * 12, 100);
        // rectfill includes both corners, hence the 99: type t fills x from 100 * t to 100 * t +
        // 99.
        for (int t = 0; t < 12; ++t) rectfill(sheet, 100 * t, 0, 100 * t + 99, 99, type_colour(t));
        // Type 11 is see-through.
        rectfill(sheet, 1100, 0, 1199, 99, bitmap_mask_color(sheet));
        // Gives types 0 to 10 only, so the see-through type 11 appears just where a test puts it.
        for (int c = 0; c < map_columns; ++c)
            for (int r = 0; r < map_rows; ++r) layer.tiles[c][r] = (c + r) % 11;
    }
    void TearDown() override {
        destroy_bitmap(back_buffer);
        destroy_bitmap(sheet);
    }
    int at(int x, int y) const { return getpixel(back_buffer, x, y); }

    // Set when the fixture is built, before SetUp uses it to clear the back buffer.
    const int old = makecol16(1, 2, 3);
    BITMAP* back_buffer = nullptr;
    BITMAP* sheet = nullptr;
    TileMap layer = empty_layer();
};

// Pixel (x, y) shows level point (x + 40, y + 100). So x = 59 is level 99, still column 0, and x =
// 60 is level 100, column 1. Five columns by three rows end at x = 459 and y = 299.
TEST_F(View, CellsAtTheirLevelPositionMinusTheCamera) {
    draw_tile_layer(back_buffer, layer, 40, 100, sheet);
    struct Row { int x, y, column, row; };
    const Row rows[] = {
        {0, 0, 0, 1}, {59, 0, 0, 1}, {60, 0, 1, 1}, {60, 99, 1, 1}, {60, 100, 1, 2},
        {459, 299, 4, 3},
    };
    for (const Row& r : rows)
        EXPECT_EQ(at(r.x, r.y), type_colour(layer.tiles[r.column][r.row])) << r.x << "," << r.y;
    // Only the 15 cells of the window are drawn.
    EXPECT_EQ(at(460, 0), old);
    EXPECT_EQ(at(0, 300), old);
}

TEST_F(View, MaskColourLetsWhatWasThereShowThrough) {
    layer.tiles[1][1] = 11;
    draw_tile_layer(back_buffer, layer, 100, 100, sheet);
    EXPECT_EQ(at(50, 50), old);
    EXPECT_EQ(at(150, 50), type_colour(layer.tiles[2][1]));
}

// The window covers columns 7 to 11 and rows 9 to 11, but the grid ends at column 9 and row 10.
// Type 40 would start at x = 4000 on the sheet.
TEST_F(View, CellsOutsideTheGridAndTypesRightOfTheSheetDrawNothing) {
    layer.tiles[7][9] = 40;  // its block lies right of the 1200-pixel sheet
    draw_tile_layer(back_buffer, layer, 700, 900, sheet);
    EXPECT_EQ(at(0, 0), old);
    EXPECT_EQ(at(150, 50), type_colour(layer.tiles[8][9]));
    EXPECT_EQ(at(250, 50), type_colour(layer.tiles[9][9]));
    EXPECT_EQ(at(350, 50), old);  // column 10
    EXPECT_EQ(at(150, 250), old);  // row 11
}

TEST_F(View, FrameIsLayerOneThenThreeThenTheCharacter) {
    TileMap front = empty_layer();  // all type 0 ...
    for (int c = 0; c < map_columns; ++c)
        for (int r = 0; r < map_rows; ++r) front.tiles[c][r] = 11;  // ... then see-through
    // This cell covers the top-left pixel, where layer 1 has type 1, so colour 3 there proves that
    // layer 3 is drawn later.
    front.tiles[0][1] = 3;

    Character hero = character(200, 200, 10, 30, 60);
    hero.frame_src_x[0] = 10;
    hero.frame_src_y[0] = 5;
    hero.frame_width[0] = 20;
    hero.frame_height[0] = 30;
    hero.sheet = create_bitmap(40, 40);
    clear_to_color(hero.sheet, bitmap_mask_color(hero.sheet));
    const int body = makecol16(255, 255, 0);
    // The frame is 20 by 30 from (10, 5), so its last pixel is (29, 34). On the display it starts
    // at (200 - 40, 200 - 100) = (160, 100) and ends at (179, 129).
    rectfill(hero.sheet, 10, 5, 29, 34, body);
    rectfill(hero.sheet, 15, 5, 29, 9, bitmap_mask_color(hero.sheet));  // a see-through corner
    putpixel(hero.sheet, 30, 5, makecol16(0, 0, 0));  // outside the frame's rectangle

    // Larger than the 320 by 200 that are copied, and filled with its own colour, so that a copy
    // that is too large shows.
    BITMAP* display = create_bitmap(400, 300);
    const int untouched = makecol16(9, 9, 9);
    clear_to_color(display, untouched);
    Point camera(40, 100);
    compose_frame(back_buffer, display, camera, layer, sheet, front, sheet, hero);

    EXPECT_EQ(getpixel(display, 0, 0), type_colour(3));                 // layer 3 over layer 1
    EXPECT_EQ(getpixel(display, 60, 0), type_colour(layer.tiles[1][1])); // layer 1 where 3 is see-through
    EXPECT_EQ(getpixel(display, 160, 100), body);                       // the frame at x - camera
    EXPECT_EQ(getpixel(display, 179, 129), body);
    EXPECT_EQ(getpixel(display, 170, 100), type_colour(layer.tiles[2][2]));  // its see-through corner
    EXPECT_EQ(getpixel(display, 180, 100), type_colour(layer.tiles[2][2]));  // right of the rectangle
    // The back buffer holds more, but only its top-left 320 by 200 reach the screen.
    EXPECT_EQ(at(320, 0), type_colour(layer.tiles[3][1]));
    for (int x = 0; x < 400; x += 7) EXPECT_EQ(getpixel(display, x, 250), untouched) << x;
    for (int y = 0; y < 300; y += 7) EXPECT_EQ(getpixel(display, 330, y), untouched) << y;
    EXPECT_EQ(getpixel(display, 319, 199), at(319, 199));
    // Failed EXPECT checks do not return, so both bitmaps are still freed here.
    destroy_bitmap(display);
    destroy_bitmap(hero.sheet);
}

}  // namespace
