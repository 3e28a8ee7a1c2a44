// Hours of play on the bundled level: the character walks off its edge and
// falls below it for ten million frames.
#include <filesystem>

#include "fields.h"
#include "frame.h"
#include "ground.h"
#include "temp_dir.h"

namespace {

template <class Reader>
Reader level_file(const char* name) {
    open_input((std::filesystem::path(LEVEL_DIR) / name).c_str());
    return Reader();
}

class LongRun : public InTempDir {
protected:
    void SetUp() override {
        InTempDir::SetUp();
        // The character reads its file from the working directory.
        std::filesystem::copy_file(std::filesystem::path(LEVEL_DIR) / "talvo.yif", "talvo.yif");
    }
    const TileMap layer_3 = level_file<TileMap>("map3.mif");
    const CollisionMap collision_map = level_file<CollisionMap>("colmap.mif");
};

struct Walk {
    const char* why;
    char right_key, left_key;
    int direction;
};

TEST_F(LongRun, WalksOffTheEdgeAndFallsForTenMillionFrames) {
    for (Walk walk : {Walk{"right", 1, 0, +1}, Walk{"left", 0, 1, -1}}) {
        SCOPED_TRACE(walk.why);
        Character player("talvo", 200, 200);
        Motion fall_motion(1, 1, 0, 0, 30), left_motion(1, 2, 0, 0, 20), right_motion(1, 2, 0, 0, 20);
        Point camera(100, 100);
        Actors actors{player, fall_motion, right_motion, left_motion, camera};
        const volatile char right_key = walk.right_key, left_key = walk.left_key;
        for (int frame = 0; frame < 10000000; ++frame)
            play_stages(actors, layer_3, collision_map, right_key, left_key);

        // Long gone below the level, both motions at full speed.
        EXPECT_EQ(player.ground, no_ground);
        EXPECT_GT(player.y, 29000000);
        EXPECT_GT(player.x * walk.direction, 19000000);
        for (int frame = 0; frame < 3; ++frame) {
            int x = player.x, y = player.y;
            play_stages(actors, layer_3, collision_map, right_key, left_key);
            EXPECT_EQ(player.y - y, 3);
            EXPECT_EQ(player.x - x, 2 * walk.direction);
        }
        EXPECT_EQ(camera.y, player.y - 100);
    }
}

}  // namespace
