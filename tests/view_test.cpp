#include "view.h"

#include "allegro_memory.h"
#include "level_fixture.h"

namespace {

// A colour per tile type that no other type shares.
int type_colour(int t) { return makecol16(10 + 20 * (t % 10), 7 * t, 250 - 2 * t); }

class View : public LevelFixture {
protected:
    void SetUp() override {
        start_allegro_without_screen();
        back_buffer = create_bitmap(500, 400);
        clear_to_color(back_buffer, old);
        sheet = create_bitmap(100 * 12, 100);
        for (int t = 0; t < 12; ++t) rectfill(sheet, 100 * t, 0, 100 * t + 99, 99, type_colour(t));
        // Type 11 is see-through.
        rectfill(sheet, 1100, 0, 1199, 99, bitmap_mask_color(sheet));
        for (int c = 0; c < map_columns; ++c)
            for (int r = 0; r < map_rows; ++r) layer.tiles[c][r] = (c + r) % 11;
        hero_sheet = create_bitmap(40, 40);
        clear_to_color(hero_sheet, bitmap_mask_color(hero_sheet));
        rectfill(hero_sheet, 10, 5, 29, 34, body);
        rectfill(hero_sheet, 15, 5, 29, 9, bitmap_mask_color(hero_sheet));  // a see-through corner
        putpixel(hero_sheet, 30, 5, makecol16(0, 0, 0));  // outside the frame's rectangle
    }
    void TearDown() override {
        destroy_bitmap(back_buffer);
        destroy_bitmap(sheet);
        destroy_bitmap(hero_sheet);
    }
    int at(int x, int y) const { return getpixel(back_buffer, x, y); }

    // A character whose first frame is the 20 by 30 pixels at (10, 5) of its
    // sheet: body, but for a see-through 15 by 5 at its top right.
    Character hero_at(int x, int y) const {
        Character hero = character(x, y, 10, 30, 60);
        hero.frame_src_x[0] = 10;
        hero.frame_src_y[0] = 5;
        hero.frame_width[0] = 20;
        hero.frame_height[0] = 30;
        hero.sheet = hero_sheet;
        return hero;
    }
    // Whether the hero's frame drawn at (x, y) is body at (u, v).
    static bool in_body(int x, int y, int u, int v) {
        u -= x, v -= y;
        return u >= 0 && u < 20 && v >= 0 && v < 30 && !(u >= 5 && v < 5);
    }
    static TileMap layer_of(int t) {
        TileMap map = empty_layer();
        for (int c = 0; c < map_columns; ++c)
            for (int r = 0; r < map_rows; ++r) map.tiles[c][r] = t;
        return map;
    }

    const int old = makecol16(40, 80, 120);  // neither black nor any tile's colour
    BITMAP* back_buffer = nullptr;
    BITMAP* sheet = nullptr;
    TileMap layer = empty_layer();
    const int body = makecol16(255, 255, 0);
    BITMAP* hero_sheet = nullptr;
};

TEST_F(View, CellsAtTheirLevelPositionMinusTheCamera) {
    draw_tile_layer(back_buffer, layer, 40, 100, sheet, see_through);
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
    draw_tile_layer(back_buffer, layer, 100, 100, sheet, see_through);
    EXPECT_EQ(at(50, 50), old);
    EXPECT_EQ(at(150, 50), type_colour(layer.tiles[2][1]));
}

TEST_F(View, CellsOutsideTheGridAreFilledOrLeftAndTypesRightOfTheSheetDrawNothing) {
    const int fill = makecol16(0, 255, 0);
    layer.tiles[7][9] = 40;  // its block lies right of the 1200-pixel sheet
    // Near the grid's corner the window is columns 6 to 10 and rows 9 to 11.
    for (int outside : {fill, see_through}) {
        clear_to_color(back_buffer, old);
        draw_tile_layer(back_buffer, layer, 650, 950, sheet, outside);
        const int beyond = outside == see_through ? old : outside;
        struct Row { int x, y, expected; };
        const Row rows[] = {
            {0, 0, type_colour(layer.tiles[6][9])}, {49, 0, type_colour(layer.tiles[6][9])},
            {50, 0, old},                                    // the type right of the sheet
            {349, 149, type_colour(layer.tiles[9][10])},     // the grid's last cell
            {350, 0, beyond}, {449, 149, beyond},            // column 10
            {0, 150, beyond}, {349, 249, beyond},            // row 11
            {449, 249, beyond},                              // column 10, row 11
            {450, 0, old}, {0, 250, old},                    // beyond the window
        };
        for (const Row& r : rows) EXPECT_EQ(at(r.x, r.y), r.expected) << r.x << "," << r.y << " outside " << outside;
    }
}

TEST_F(View, WindowInsideTheGridDrawsTheSameWhateverTheOutsideColour) {
    const int fill = makecol16(0, 255, 0);
    BITMAP* filled = create_bitmap(back_buffer->w, back_buffer->h);
    // 599 and 899 are the last camera positions whose window lies inside the grid.
    struct Row { int camera_x, camera_y; bool same; };
    const Row rows[] = {{599, 899, true}, {0, 0, true}, {600, 899, false}, {599, 900, false}};
    for (const Row& r : rows) {
        clear_to_color(back_buffer, old);
        clear_to_color(filled, old);
        draw_tile_layer(back_buffer, layer, r.camera_x, r.camera_y, sheet, see_through);
        draw_tile_layer(filled, layer, r.camera_x, r.camera_y, sheet, fill);
        int differ = 0;
        for (int y = 0; y < filled->h; ++y)
            for (int x = 0; x < filled->w; ++x) differ += getpixel(filled, x, y) != at(x, y);
        EXPECT_EQ(differ == 0, r.same) << r.camera_x << "," << r.camera_y << ": " << differ << " pixels differ";
    }
    destroy_bitmap(filled);
}

TEST_F(View, FrameIsLayerOneThenThreeThenTheCharacter) {
    TileMap front = layer_of(11);  // see-through but for one cell
    front.tiles[0][1] = 3;
    const Character hero = hero_at(200, 200);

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
    destroy_bitmap(display);
}

TEST_F(View, BeyondTheLevelTheFrameIsBlackButForTheCharacter) {
    const TileMap front = layer_of(11);
    const int black = makecol16(0, 0, 0);
    BITMAP* display = create_bitmap(view_width, view_height);
    // From camera (681, 901) on, column 10 reaches the screen at x 319 and row
    // 11 at y 199; the character stands over that corner. Far out, only the
    // character is left.
    struct Row { Point camera, hero; };
    const Row rows[] = {{{681, 901}, {991, 1091}}, {{5000, 9000}, {5160, 9100}}};
    for (const Row& r : rows) {
        clear_to_color(back_buffer, old);  // what earlier frames left
        compose_frame(back_buffer, display, r.camera, layer, sheet, front, sheet, hero_at(r.hero.x, r.hero.y));
        const int hero_u = r.hero.x - r.camera.x, hero_v = r.hero.y - r.camera.y;
        int wrong = 0;
        for (int v = 0; v < view_height; ++v)
            for (int u = 0; u < view_width; ++u) {
                int column = (r.camera.x + u) / tile_size, row = (r.camera.y + v) / tile_size;
                int expected = in_body(hero_u, hero_v, u, v) ? body
                               : column < map_columns && row < map_rows ? type_colour(layer.tiles[column][row])
                                                                         : black;
                wrong += getpixel(display, u, v) != expected;
            }
        EXPECT_EQ(wrong, 0) << "camera " << r.camera.x << "," << r.camera.y;
    }
    destroy_bitmap(display);
}

}  // namespace
