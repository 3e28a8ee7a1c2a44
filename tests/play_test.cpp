// The frame's stages stepped over the bundled level, as the frame loop runs them.
#include <gtest/gtest.h>

#include "bundled_play.h"
#include "ground.h"

namespace {

class Play : public ::testing::Test {
protected:
    // Runs frames with the keys as given; returns the player's feet y.
    int run(int frames, bool right, bool left) {
        play.run(frames, right, left);
        return feet_y();
    }
    int feet_y() const { return player.y + player.foot_dy; }
    int left_foot_x() const { return player.x + player.foot_left_dx; }

    BundledPlay play{LEVEL_DIR};
    Character& player = play.player;
    Motion& right_motion = play.right_motion;
    Point& camera = play.camera;
};

TEST_F(Play, FallsOntoThePlankAndRests) {
    EXPECT_EQ(run(300, false, false), 442);  // 2 below the plank's top at 440
    EXPECT_EQ(player.ground, left_on_box);
    EXPECT_EQ(run(1000, false, false), 442);
    EXPECT_EQ(player.x, 200);
    EXPECT_EQ(camera.x, 40);
    EXPECT_EQ(camera.y, 282);
}

TEST_F(Play, NoKeysHeldWhileFallingLeaveXAlone) {
    for (int frame = 0; frame < 50; ++frame) {
        run(1, false, false);
        ASSERT_EQ(player.x, 200);
    }
}

TEST_F(Play, WalksRightOffThePlankAndOverTheHill) {
    run(300, false, false);
    int hill_top = 10000;
    // Feet y at each level x of the left foot, from the plank to the right edge.
    while (left_foot_x() < 990) {
        int x_before = player.x;
        run(1, true, false);
        ASSERT_GE(player.x, x_before);
        if (player.ground == no_ground) continue;  // falling from one level to the next
        int foot = left_foot_x(), low = 0, high = 0;
        // On a slope the character stands on its higher foot: the right one going
        // up, where the line climbs a pixel every two. The snap runs a frame
        // behind the walk, so the feet may trail the line by the last move.
        if (foot >= 402 && foot < 478) low = 682 - (foot + 20 - 400) / 2, high = low + 1;
        if (foot >= 400) hill_top = std::min(hill_top, feet_y());
        if (foot >= 505 && foot < 595) low = high = 632;  // high ground, box top 30
        if (foot >= 602 && foot < 690) high = 632 + (foot - 600) / 2, low = high - 1;
        if (foot >= 810 && foot < 890) low = high = 662;  // the step, box top 60
        if (foot >= 910) low = high = 682;
        if (!low) continue;  // where the feet change from one tile to the next
        ASSERT_GE(feet_y(), low) << "left foot at " << foot;
        ASSERT_LE(feet_y(), high) << "left foot at " << foot;
    }
    EXPECT_EQ(hill_top, 632);  // the high ground
    // Past the right edge there is no ground: the character falls for good.
    int y = run(2000, true, false);
    EXPECT_GT(y, 3000);
    EXPECT_EQ(player.ground, no_ground);
}

TEST_F(Play, WalksLeftOffThePlankAndOffTheLevel) {
    run(300, false, false);
    run(200, false, true);
    EXPECT_LT(player.x, 190);
    EXPECT_EQ(feet_y(), 682);  // landed on the flowers' ground
    run(300, false, true);
    EXPECT_LT(left_foot_x(), 0);
    int y = feet_y();
    EXPECT_EQ(run(100, false, true) - y, 300);  // falling at full speed, 3 a frame
}

TEST_F(Play, CameraKeepsTheCharacterInTheMiddle) {
    run(300, true, false);
    ASSERT_GT(player.x, 160);
    EXPECT_EQ(player.x - camera.x, 160);
    EXPECT_EQ(player.y - camera.y, 100);
}

TEST_F(Play, ClosedGatesStopTheWalks) {
    run(300, false, false);
    player.blocked_right = 1;
    run(100, true, false);
    EXPECT_EQ(player.x, 200);
    EXPECT_EQ(right_motion.speed, 0);
    player.blocked_right = 0;
    player.blocked_left = 1;
    run(100, true, true);
    EXPECT_GT(player.x, 200);
}

}  // namespace
