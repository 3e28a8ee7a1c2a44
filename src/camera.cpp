#include "camera.h"

void camera_follow(Point& camera, const Character& player) {
    // No clamp at the level's edges: the view keeps the character centred.
    if (player.y > 100) camera.y = player.y - 100;
    if (player.x > 160) camera.x = player.x - 160;
}
