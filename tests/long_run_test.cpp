// Hours of play on the bundled level: the character walks off its edge and
// falls below it for ten million frames.
#include <gtest/gtest.h>

#include "bundled_play.h"
#include "ground.h"

namespace {

struct Walk {
    const char* why;
    bool right_key, left_key;
    int direction;
};

TEST(LongRun, WalksOffTheEdgeAndFallsForTenMillionFrames) {
    for (Walk walk : {Walk{"right", true, false, +1}, Walk{"left", false, true, -1}}) {
        SCOPED_TRACE(walk.why);
        BundledPlay play(LEVEL_DIR);
        const Character& player = play.player;
        play.run(10000000, walk.right_key, walk.left_key);

        // Long gone below the level, both motions at full speed.
        EXPECT_EQ(player.ground, no_ground);
        EXPECT_GT(player.y, 29000000);
        EXPECT_GT(player.x * walk.direction, 19000000);
        for (int frame = 0; frame < 3; ++frame) {
            int x = player.x, y = player.y;
            play.run(1, walk.right_key, walk.left_key);
            EXPECT_EQ(player.y - y, 3);
            EXPECT_EQ(player.x - x, 2 * walk.direction);
        }
        EXPECT_EQ(play.camera.y, player.y - 100);
    }
}

}  // namespace
