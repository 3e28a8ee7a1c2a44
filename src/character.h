#ifndef CHARACTER_H
#define CHARACTER_H

#include <vector>

struct BITMAP;

constexpr int name_size = 25;  // a base name of up to 20 characters, ".yif" and the NUL

// The player's character: where it is, what is under its feet, and its frames.
class Character {
public:
    int blocked_left;   // non-zero skips the left walk
    int blocked_right;  // non-zero skips the right walk
    int spare_flag;
    int ground;  // this frame's contact, as ground_contact gives it
    char info_name[name_size];
    char sheet_name[name_size];
    int x;  // level position of the frame's top-left corner
    int y;
    int foot_left_dx;  // the feet are at (x + foot_*_dx, y + foot_dy)
    int header_value_3;
    int foot_right_dx;
    int foot_dy;
    std::vector<int> frame_value_5, frame_value_6, frame_value_7, frame_value_8,
        frame_value_9, frame_value_10, frame_value_11, frame_value_12;
    std::vector<int> frame_src_x;  // each frame's rectangle in the sheet
    std::vector<int> frame_src_y;
    std::vector<int> frame_width;
    std::vector<int> frame_height;
    BITMAP* sheet = nullptr;  // loaded by main once the library runs

    // Names the files base_name.yif and base_name.bmp and reads the first.
    // Throws DataError for a name over 20 characters, a bad file or no frames.
    Character(const char* base_name, int x, int y);
};

#endif
