#ifndef MOTION_H
#define MOTION_H

// One direction of movement, in tenths of a pixel: speed ramps by accel every
// tenth frame up to max, and acc collects it until whole pixels can be moved.
class Motion {
public:
    int accel;
    int decel;
    int speed;
    int acc;  // tenths of a pixel not yet moved
    int max;  // bounds speed, and acc before each move
    int accel_count;
    int decel_count;

    Motion(int accel, int decel, int speed, int acc, int max);
};

// Positions stop here, far outside any level, so that a run of hours never
// overflows them.
constexpr int position_limit = 1000000000;

// One frame of a fall: moves y down.
void fall_step(Motion& fall, int& y);

// One frame of a walk whose key is down or up: moves position by direction (+1 or -1).
void walk_step(Motion& walk, bool key_down, int& position, int direction);

#endif
