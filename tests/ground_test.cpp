#include "ground.h"

#include "level_fixture.h"

namespace {

// In-tile pixels. left, top and right belong to the box, bottom does not: top 50 and bottom 60
// hold rows 50 to 59.
struct Box { int left, top, right, bottom; };
// The line lies at base_y plus the slope offset, and the band that holds a foot is depth rows tall
// from there. The offset is zero at start_x; to its right the line goes down when dir is 1 and up
// when it is 0.
struct Slope { int start_x, base_y, run, rise, dir, depth; };

class Ground : public LevelFixture {
protected:
    // All tiles start as type 0, whose box and band are empty, so there is ground only where a
    // test puts it.
    TileMap layer = empty_layer();
    CollisionMap table = empty_table();

    // Overwrites all ten fields, so a second call for the same type keeps nothing of the first. A
    // box or slope left out becomes zeros, which has no rows and so holds no foot.
    void set(int t, Box b, Slope s = {}) {
        table.box_left[t] = b.left;
        table.box_top[t] = b.top;
        table.box_right[t] = b.right;
        table.box_bottom[t] = b.bottom;
        table.slope_start_x[t] = s.start_x;
        table.slope_base_y[t] = s.base_y;
        table.slope_run[t] = s.run;
        table.slope_rise[t] = s.rise;
        table.slope_dir[t] = s.dir;
        table.slope_depth[t] = s.depth;
    }
};

TEST_F(Ground, SlopeOffsetIsAStaircase) {
    struct Row { int foot_x, descending, climbing; };
    // With start 20, run 4 and rise 3, foot 230 is 10 past the start: 10 / 4 = 2 whole steps, 2 *
    // 3 = 6. Left of the start the division rounds towards zero: 211 gives -9 / 4 = -2, so -6.
    const Row rows[] = {{230, 6, -6}, {224, 3, -3}, {223, 0, 0}, {211, -6, 6}, {200, -15, 15}, {299, 57, -57}};
    for (int dir : {1, 0}) {
        set(1, {}, {20, 0, 4, 3, dir, 0});
        for (const Row& r : rows) {
            // The same foot reached from either end of the character.
            EXPECT_EQ(slope_offset(r.foot_x - 10, 10, table, 1), dir ? r.descending : r.climbing) << r.foot_x;
            EXPECT_EQ(slope_offset(r.foot_x, 0, table, 1), dir ? r.descending : r.climbing) << r.foot_x;
        }
    }
}

TEST_F(Ground, SlopeOffsetDividesOnceBeforeMultiplying) {
    set(1, {}, {0, 0, 4, 3, 1, 0});
    // 10 / 4 = 2, then 2 * 3 = 6; multiplying first would give 7 and turn the steps into a finer
    // line.
    EXPECT_EQ(slope_offset(10, 0, table, 1), 6);  // not 30 / 4
}

TEST_F(Ground, FlatSlopeAndUnknownTypesHaveNoOffset) {
    set(1, {}, {20, 50, 0, 9, 1, 5});
    // A run of 0 must not reach the division; the line then stays level, whatever the rise.
    for (int x : {0, 37, 99}) EXPECT_EQ(slope_offset(x, 0, table, 1), 0);
    for (int t : {-1, 9, 99}) EXPECT_EQ(slope_offset(230, 0, table, t), 0);
}

TEST_F(Ground, WorkedContactTable) {
    struct Row { Box box; Slope slope; int y, expected; };
    const Row rows[] = {
        {{0, 50, 99, 60}, {}, 165, left_on_box},
        {{0, 50, 99, 60}, {}, 160, left_on_box},
        {{0, 50, 99, 60}, {}, 159, no_ground},
        {{20, 50, 99, 60}, {}, 165, no_ground},  // left foot beside the box decides
        {{0, 0, 0, 0}, {0, 80, 2, 1, 0, 5}, 187, left_on_slope},
        {{0, 0, 0, 0}, {0, 80, 2, 1, 0, 5}, 172, right_on_slope},
        {{0, 0, 0, 0}, {0, 80, 2, 1, 0, 5}, 165, no_ground},
        {{0, 0, 0, 0}, {0, 80, 2, 1, 0, 5}, 185, left_on_slope},  // on the line itself
        {{0, 0, 0, 0}, {0, 80, 2, 1, 0, 5}, 190, no_ground},      // line + depth is past the band
    };
    for (const Row& r : rows) {
        set(4, r.box, r.slope);
        layer.tiles[2][2] = 4;
        EXPECT_EQ(ground_contact(layer, character(200, r.y, 10, 40, 90), table), r.expected) << "y " << r.y;
    }
}

TEST_F(Ground, BoxEdges) {
    set(1, {10, 50, 40, 60});
    layer.tiles[2][2] = 1;
    struct Row { int x, y, expected; };
    const Row rows[] = {
        {200, 160, left_on_box},  // left edge, top row
        {230, 169, left_on_box},  // right edge, last row
        {231, 165, no_ground},    // just right of the box
        {199, 165, no_ground},    // left foot in the column before: empty tile
        {200, 170, no_ground},    // box_bottom is not part of the box
    };
    // Both feet share one offset, so the right foot cannot find a box the left one missed.
    for (const Row& r : rows)
        EXPECT_EQ(ground_contact(layer, character(r.x, r.y, 10, 10, 90), table), r.expected) << r.x << "," << r.y;
}

TEST_F(Ground, BoxRowsDecideBeforeAnySlope) {
    // Left tile: a box beside the foot and a band that holds it; right tile: a box under the foot.
    set(1, {50, 40, 99, 60}, {0, 45, 0, 0, 0, 9});
    set(2, {0, 40, 99, 60});
    layer.tiles[2][2] = 1;
    layer.tiles[3][2] = 2;
    // The feet are at in-tile y 50, inside the left box's rows 40 to 59, but the left foot's x of
    // 10 is short of 50. The matching rows alone end the search, so neither the left band, 45 to
    // 53, nor the right box is used.
    EXPECT_EQ(ground_contact(layer, character(200, 160, 10, 110, 90), table), no_ground);

    // Left box rows miss: the right foot's box decides, slopes untested.
    set(1, {0, 0, 0, 0}, {0, 45, 0, 0, 0, 9});
    set(2, {0, 40, 99, 60});
    EXPECT_EQ(ground_contact(layer, character(200, 160, 10, 110, 90), table), right_on_box);
    set(2, {50, 40, 99, 60});
    // The right box's rows match too and its x range misses, which again ends the search before
    // the left band that would hold the foot.
    EXPECT_EQ(ground_contact(layer, character(200, 160, 10, 110, 90), table), no_ground);
}

TEST_F(Ground, BothFeetOnGroundFavourTheLeft) {
    set(1, {0, 40, 99, 60}, {0, 40, 0, 0, 0, 9});
    layer.tiles[2][2] = 1;
    layer.tiles[3][2] = 1;
    EXPECT_EQ(ground_contact(layer, character(200, 160, 10, 110, 90), table), left_on_box);
    set(1, {}, {0, 45, 0, 0, 0, 9});
    EXPECT_EQ(ground_contact(layer, character(200, 160, 10, 110, 90), table), left_on_slope);
}

TEST_F(Ground, BandAboveItsTileStillHolds) {
    set(1, {}, {50, 0, 1, 1, 1, 9});  // the line at in-tile x 10 is 40 above the tile
    layer.tiles[2][2] = 1;
    set(2, {}, {50, 0, 1, 1, 1, 45});
    layer.tiles[3][2] = 2;
    // Both lines are at 0 + (10 - 50) = -40. A depth of 9 covers -40 to -32 and misses in-tile y
    // 0; a depth of 45 reaches down to 4 and holds it.
    EXPECT_EQ(ground_contact(layer, character(200, 110, 10, 110, 90), table), right_on_slope);  // in-tile y 0
}

TEST_F(Ground, OutsideTheGridAndUnknownTypesFindNoGround) {
    set(1, {0, 0, 99, 99}, {0, 0, 0, 0, 0, 9});
    // With ground in every tile, a no_ground result must come from the grid check and not from an
    // empty tile.
    for (int c = 0; c < map_columns; ++c)
        for (int r = 0; r < map_rows; ++r) layer.tiles[c][r] = 1;
    struct Row { int x, y; };
    const Row outside[] = {{-150, 500}, {1000, 500}, {500, -250}, {500, 1100}, {2000000000, 2000000000},
                           {-2000000000, -2000000000}};
    for (const Row& r : outside) {
        Character c = character(r.x, r.y, 10, 30, 0);
        EXPECT_EQ(ground_contact(layer, c, table), no_ground) << r.x << "," << r.y;
        for (int kind = left_on_box; kind <= right_on_slope; ++kind) {
            // Set by hand, because ground_snap has to check the grid itself even when it is told
            // there is contact.
            c.ground = kind;
            EXPECT_EQ(ground_snap(layer, c, table), 0);
        }
    }
    // Just left of the level the division still gives column 0, with a negative in-tile x.
    EXPECT_EQ(ground_contact(layer, character(-20, 550, 10, 10, 0), table), no_ground);
    set(1, {0, 0, 99, 99});
    for (int t : {9, 42, 99}) {
        layer.tiles[5][5] = t;
        EXPECT_EQ(ground_contact(layer, character(500, 550, 10, 30, 0), table), no_ground) << t;
    }
}

TEST_F(Ground, SnapWorkedExample) {
    set(1, {0, 40, 99, 99});
    set(2, {}, {10, 60, 1, 1, 0, 9});  // line at the right foot: 60 - 12
    layer.tiles[2][2] = 1;
    layer.tiles[3][2] = 2;
    Character c = character(200, 160, 10, 122, 90);  // feet y 250
    c.ground = left_on_box;
    // The box top is 40 and the feet belong 2 below it, at 42; they are at 50, so 42 - 50 = -8.
    EXPECT_EQ(ground_snap(layer, c, table), -8);
    c.ground = right_on_slope;
    EXPECT_EQ(slope_offset(c.x, c.foot_right_dx, table, 2), -12);
    // The line at 60 - 12 = 48 puts the resting place at 50, where the feet already are.
    EXPECT_EQ(ground_snap(layer, c, table), 0);
}

TEST_F(Ground, SnapSettlesTwoBelowTheSurface) {
    set(1, {0, 40, 99, 99}, {0, 70, 0, 0, 0, 9});
    layer.tiles[2][2] = 1;
    layer.tiles[3][2] = 1;
    struct Row { int kind, in_tile_y, expected; };
    // The result is surface + 2 - in-tile y, with the box at 40 and the line at 70: 47 gives 42 -
    // 47 = -5. Kinds outside the four contacts move nothing.
    const Row rows[] = {
        {left_on_box, 42, 0}, {left_on_box, 40, 2}, {right_on_box, 47, -5},
        {left_on_slope, 72, 0}, {right_on_slope, 70, 2}, {left_on_slope, 78, -6},
        {no_ground, 55, 0}, {5, 55, 0}, {-1, 55, 0},
    };
    for (const Row& r : rows) {
        Character c = character(200, 200 + r.in_tile_y, 10, 110, 0);
        c.ground = r.kind;
        EXPECT_EQ(ground_snap(layer, c, table), r.expected) << "kind " << r.kind;
    }
}

TEST_F(Ground, SnapNearTheTileEdgeCrossesIntoTheNextRow) {
    set(1, {0, 98, 99, 99});
    layer.tiles[2][2] = 1;
    Character c = character(200, 298, 10, 30, 0);
    c.ground = ground_contact(layer, c, table);
    // Without contact the snap would be 0 and the next check would fail for a misleading reason.
    ASSERT_EQ(c.ground, left_on_box);
    c.y += ground_snap(layer, c, table);
    EXPECT_EQ(c.y, 300);  // in-tile y 0 of row 3
}

TEST_F(Ground, RestingOnABoxStaysPut) {
    set(1, {0, 50, 99, 60});
    layer.tiles[2][2] = 1;
    Character c = character(200, 155, 10, 30, 90);  // feet at in-tile y 45: above the box
    // The feet go 245, 248, 251 by falling; at 251 the box holds them and the snap adds 1 to reach
    // 252. Later frames find contact again and snap by 0, so resting does not alternate with
    // falling.
    for (int frame = 0; frame < 10; ++frame) {
        c.ground = ground_contact(layer, c, table);
        if (c.ground) c.y += ground_snap(layer, c, table);
        else c.y += 3;
    }
    EXPECT_EQ(c.ground, left_on_box);
    EXPECT_EQ(c.y + c.foot_dy, 252);
}

}  // namespace
