#ifndef CAMERA_H
#define CAMERA_H

#include "character.h"

// A position in level pixels.
struct Point {
    int x;
    int y;
    Point(int x, int y) : x(x), y(y) {}
};

// Keeps the character at (160, 100) of the view once it is past that point.
void camera_follow(Point& camera, const Character& player);

#endif
