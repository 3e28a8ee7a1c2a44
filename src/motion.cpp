#include "motion.h"

#include <cstdlib>

Motion::Motion(int accel, int decel, int speed, int acc, int max)
    : accel(accel), decel(decel), speed(speed), acc(acc), max(max), accel_count(0), decel_count(0) {}

// A motion at rest gets a kick at once; after that speed grows every tenth frame.
static void accelerate(Motion& m) {
    if (m.speed == 0) m.speed += m.accel;
    if (++m.accel_count >= 10) {
        m.accel_count = 0;
        m.speed += m.accel;
    }
}

static void cap(Motion& m) {
    if (m.speed > m.max) m.speed = m.max;
    if (m.acc > m.max) m.acc = m.max;
}

// The pixels moved come from what earlier frames collected; this frame's speed
// counts from the next frame on.
static void move(Motion& m, int& position, int direction) {
    for (; m.acc >= 10; m.acc -= 10)
        if (std::abs(position + direction) <= position_limit) position += direction;
    m.acc += m.speed;
}

void fall_step(Motion& fall, int& y) {
    accelerate(fall);
    cap(fall);
    move(fall, y, +1);
}

void walk_step(Motion& walk, bool key_down, int& position, int direction) {
    if (key_down) {
        accelerate(walk);
    } else if (walk.acc > 0 && ++walk.decel_count >= 10) {
        walk.decel_count = 0;
        walk.speed -= walk.decel;
    }
    cap(walk);
    if (walk.acc < 0) walk.acc = 0;
    move(walk, position, direction);
}
