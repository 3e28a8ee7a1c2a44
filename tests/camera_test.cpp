/*
 * Checks that camera_follow treats each axis alone: past 160 across or 100 down the camera becomes
 * the position minus that threshold, otherwise it keeps its old value.
 */
#include "camera.h"

#include "level_fixture.h"

namespace {

class Camera : public LevelFixture {};

TEST_F(Camera, FollowsPastTheMiddleOfTheScreen) {
    struct Row { Point before; int x, y; Point after; };
    // Across, 200 gives 200 - 160 = 40; 160 changes nothing and 161 gives 1.
    const Row rows[] = {
        {{100, 100}, 200, 200, {40, 100}},
        {{100, 100}, 150, 100, {100, 100}},  // at the thresholds: no change
        {{100, 100}, 160, 101, {100, 1}},
        {{100, 100}, 161, 50, {1, 100}},
        {{340, 100}, 300, 100, {140, 100}},  // follows back too
        {{100, 100}, -50, -70, {100, 100}},
        {{100, 100}, 5000, 9000, {4840, 8900}},  // no clamp at the level's edge
    };
    for (const Row& r : rows) {
        Point camera = r.before;
        camera_follow(camera, character(r.x, r.y, 0, 0, 0));
        EXPECT_EQ(camera.x, r.after.x) << r.x << "," << r.y;
        EXPECT_EQ(camera.y, r.after.y) << r.x << "," << r.y;
    }
}

}  // namespace
