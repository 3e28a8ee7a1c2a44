#ifndef START_H
#define START_H

#include "camera.h"
#include "character.h"
#include "motion.h"

// The state play starts from. The game builds its moving parts from these,
// and so do the tests that step play, so they check what the game ships.

constexpr char player_base_name[] = "talvo";  // talvo.yif and talvo.bmp

inline Point start_camera() { return Point(100, 100); }

// Reads the character's info file from the working directory; throws
// DataError as Character does.
inline Character start_player() { return Character(player_base_name, 200, 200); }

inline Motion start_fall() { return Motion(1, 1, 0, 0, 30); }

// Left and right alike.
inline Motion start_walk() { return Motion(1, 2, 0, 0, 20); }

#endif
