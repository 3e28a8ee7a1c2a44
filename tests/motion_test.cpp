#include "motion.h"

#include <gtest/gtest.h>

#include <vector>

#include "frame.h"
#include "ground.h"
#include "level_fixture.h"
#include "start.h"

namespace {

// x after each of frames key frames of the walk, from start.
std::vector<int> walk_positions(Motion& m, bool key_down, int frames, int x = 0) {
    // The motion is taken by reference and keeps its state for the next call, but x is a copy: a
    // test that continues a walk must pass the last position back in.
    std::vector<int> xs;
    for (int i = 0; i < frames; ++i) {
        walk_step(m, key_down, x, +1);
        xs.push_back(x);
    }
    return xs;
}

// How far each step moves.
std::vector<int> moves(Motion m, int steps, bool falling) {
    std::vector<int> got;
    for (int i = 0; i < steps; ++i) {
        // Starting from 0 each time makes every entry the movement of one step; the motion itself,
        // a copy of the caller's, runs on.
        int p = 0;
        if (falling) fall_step(m, p); else walk_step(m, true, p, +1);
        got.push_back(p);
    }
    return got;
}

TEST(Walk, HeldFromRest) {
    Motion m = start_walk();
    std::vector<int> x = walk_positions(m, true, 200);
    for (int frame = 1; frame <= 10; ++frame) EXPECT_EQ(x[frame - 1], 0) << "frame " << frame;
    EXPECT_EQ(x[10], 1);   // frame 11
    EXPECT_EQ(x[99], 54);  // after 100 frames
    EXPECT_EQ(x[199], 198);
    for (int frame = 191; frame <= 200; ++frame) EXPECT_EQ(x[frame - 1] - x[frame - 2], 2) << frame;
}

TEST(Walk, RampReachesItsMaxOnFrame190) {
    Motion m = start_walk();
    for (int frame = 1; frame <= 190; ++frame) {
        int x = 0;
        walk_step(m, true, x, +1);
        int expected = frame < 10 ? 1 : frame / 10 + 1;
        EXPECT_EQ(m.speed, std::min(expected, 20)) << "frame " << frame;
    }
    EXPECT_EQ(m.speed, 20);
}

TEST(Walk, Tap) {
    Motion m = start_walk();
    std::vector<int> x = walk_positions(m, true, 5);
    std::vector<int> after = walk_positions(m, false, 40, x.back());
    EXPECT_EQ(after[5], 1);  // frame 11
    EXPECT_EQ(after.back(), 1);
    EXPECT_EQ(m.speed, -1);
    EXPECT_EQ(m.accel_count, 5);
    EXPECT_EQ(m.decel_count, 3);

    // Held again: no start kick until speed climbs back to 0.
    std::vector<int> again = walk_positions(m, true, 16, 1);
    for (int frame = 1; frame <= 15; ++frame) EXPECT_EQ(again[frame - 1], 1) << frame;
    EXPECT_EQ(again[15], 2);
}

TEST(Walk, SpeedFallsToMinusOneOnFrame15OfTheTap) {
    Motion m = start_walk();
    int x = 0;
    std::vector<int> speed;
    for (int frame = 1; frame <= 18; ++frame) {
        walk_step(m, frame <= 5, x, +1);
        speed.push_back(m.speed);
    }
    EXPECT_EQ(speed[13], 1);
    EXPECT_EQ(speed[14], -1);
    EXPECT_EQ(m.acc, 0);
}

struct RestCase {
    std::vector<int> keys;  // frames held, then released, then held ..., from rest
    int rest_x;
    int rest_speed;
    int accel_count;
    int first_move;  // held frame of a new press that first moves x
};

TEST(Walk, RestAfterRelease) {
    const RestCase cases[] = {
        {{20}, 6, -1, 0, 21}, {{100}, 90, -1, 0, 21}, {{10}, 2, -2, 0, 31}, {{30}, 11, -2, 0, 31},
        {{200}, 303, -2, 0, 31}, {{111}, 109, 0, 1, 10},
        {{30, 5, 1}, 12, -2, 1, 30},  // the release's count goes on through the press
    };
    for (const RestCase& c : cases) {
        Motion m = start_walk();
        int x = 0;
        for (size_t i = 0; i < c.keys.size(); ++i) x = walk_positions(m, i % 2 == 0, c.keys[i], x).back();
        x = walk_positions(m, false, 600, x).back();
        SCOPED_TRACE("keys " + testing::PrintToString(c.keys));
        EXPECT_EQ(x, c.rest_x);
        EXPECT_EQ(m.speed, c.rest_speed);
        EXPECT_EQ(m.accel_count, c.accel_count);
        EXPECT_LE(m.acc, 0);
        std::vector<int> again = walk_positions(m, true, c.first_move, x);
        EXPECT_EQ(again[c.first_move - 2], x);
        EXPECT_EQ(again[c.first_move - 1], x + 1);
    }
}

TEST(Walk, ChangeOfDirectionAtFullSpeed) {
    Motion right = start_walk(), left = start_walk();
    int x = walk_positions(right, true, 200).back();
    const int at_change = x;
    int largest = x, largest_frame = 0, last_right_pixel = 0, back_below = 0;
    for (int frame = 1; frame <= 300; ++frame) {
        int before = x;
        walk_step(right, false, x, +1);
        if (x != before) last_right_pixel = frame;
        walk_step(left, true, x, -1);
        if (x > largest) largest = x, largest_frame = frame;
        if (!back_below && x < at_change) back_below = frame;
    }
    EXPECT_EQ(largest - at_change, 66);
    EXPECT_EQ(largest_frame, 67);
    EXPECT_EQ(last_right_pixel, 98);
    EXPECT_EQ(back_below, 142);
}

TEST(Walk, BothKeysHeldNeverMove) {
    Motion right = start_walk(), left = start_walk();
    int x = 500;
    for (int frame = 0; frame < 1000; ++frame) {
        walk_step(right, true, x, +1);
        walk_step(left, true, x, -1);
        ASSERT_EQ(x, 500) << "frame " << frame;
    }
}

TEST(Walk, LeftMirrorsRight) {
    Motion right = start_walk(), left = start_walk();
    int xr = 0, xl = 0;
    for (int frame = 0; frame < 700; ++frame) {
        bool down = (frame / 37) % 3 != 2;  // presses and releases of varying length
        walk_step(right, down, xr, +1);
        walk_step(left, down, xl, -1);
        ASSERT_EQ(xl, -xr) << "frame " << frame;
        ASSERT_EQ(left.speed, right.speed);
        ASSERT_EQ(left.acc, right.acc);
    }
    EXPECT_GT(xr, 0);
}

TEST(Motion, SteadySpeedMoves) {
    // The accumulator is held to the maximum: 17 moves 1 and leaves 7, then 7 + 17 = 24 is cut to
    // 20 and moves 2, leaving 0. Without the cut the moves after the first 0 would be 1, 2, 2, 1,
    // 2.
    EXPECT_EQ(moves(Motion(0, 0, 17, 0, 20), 6, false), (std::vector<int>{0, 1, 2, 1, 2, 1}));
    EXPECT_EQ(moves(Motion(0, 0, 20, 0, 20), 5, false), (std::vector<int>{0, 2, 2, 2, 2}));
    EXPECT_EQ(moves(Motion(0, 0, 27, 0, 30), 6, true), (std::vector<int>{0, 2, 3, 2, 3, 2}));
}

class Fall : public LevelFixture {};

TEST_F(Fall, FromRest) {
    Motion m = start_fall();
    int y = 0;
    std::vector<int> ys{0}, speed{0};
    for (int frame = 1; frame <= 300; ++frame) {
        fall_step(m, y);
        ys.push_back(y);
        speed.push_back(m.speed);
    }
    EXPECT_EQ(ys[10], 0);
    EXPECT_EQ(ys[11], 1);
    EXPECT_EQ(ys[100], 54);
    EXPECT_EQ(speed[289], 29);
    EXPECT_EQ(speed[290], 30);
    for (int frame = 291; frame <= 300; ++frame) EXPECT_EQ(ys[frame] - ys[frame - 1], 3) << frame;
    EXPECT_EQ(ys[300], 453);
}

TEST_F(Fall, KeepsItsSpeedForTheNextFall) {
    // From the top of the level onto a box in its bottom row, far enough for full speed.
    TileMap layer = empty_layer();
    CollisionMap table = empty_table();
    table.box_right[1] = 99;
    table.box_bottom[1] = 50;
    layer.tiles[2][10] = 1;
    Character player = character(200, 0, 10, 30, 60);
    Motion fall_motion = start_fall(), right_motion = start_walk(), left_motion = start_walk();
    Point camera = start_camera();
    Actors actors{player, fall_motion, right_motion, left_motion, camera};
    const volatile char up = 0;
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) play_stages(actors, layer, table, up, up);
    };
    for (int frame = 0; frame < 1000 && player.ground == no_ground; ++frame) frames(1);
    ASSERT_EQ(player.ground, left_on_box);
    ASSERT_EQ(fall_motion.speed, 30);

    // Frames with ground contact skip the fall and leave it as it was.
    const Motion kept = fall_motion;
    const int resting_y = player.y;
    frames(100);
    EXPECT_EQ(player.y, resting_y);
    EXPECT_EQ(fall_motion.speed, kept.speed);
    EXPECT_EQ(fall_motion.acc, kept.acc);
    EXPECT_EQ(fall_motion.accel_count, kept.accel_count);

    // With the ground gone, the next fall starts at full speed.
    layer.tiles[2][10] = 0;
    frames(1);
    EXPECT_EQ(player.y - resting_y, 3);
    frames(1);
    EXPECT_EQ(player.y - resting_y, 6);
}

TEST(Positions, StopAtTheLimitAndComeBack) {
    // The accumulator starts full, so the first step already moves 3 pixels: from 5 short of the
    // limit to 2 short, then onto it.
    Motion f(0, 0, 30, 30, 30);
    int y = position_limit - 5;
    for (int frame = 0; frame < 10; ++frame) fall_step(f, y);
    EXPECT_EQ(y, position_limit);

    Motion right(0, 0, 20, 20, 20), left(0, 0, 20, 20, 20);
    int x = position_limit - 1;
    for (int frame = 0; frame < 10; ++frame) walk_step(right, true, x, +1);
    EXPECT_EQ(x, position_limit);
    walk_step(left, true, x, -1);
    // Steps pressed against the limit leave nothing to make up: the first step back moves its full
    // 2 pixels.
    EXPECT_EQ(x, position_limit - 2);

    x = -position_limit + 3;
    for (int frame = 0; frame < 10; ++frame) walk_step(left, true, x, -1);
    EXPECT_EQ(x, -position_limit);
}

}  // namespace
