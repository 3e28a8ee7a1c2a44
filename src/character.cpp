/*
 * Builds a character from its base name: derives both file names, then reads the whole .yif file
 * through the shared input stream, where every field is four digits.
 */
#include "character.h"

#include <cstring>
#include <string>

#include "fields.h"

Character::Character(const char* base_name, int x, int y)
    : blocked_left(0), blocked_right(0), spare_flag(0), ground(0), x(x), y(y) {
    // Must precede the copies, which check no bounds.
    if (std::strlen(base_name) > name_size - 5)
        throw DataError(std::string("character name '") + base_name + "' is longer than " +
                        std::to_string(name_size - 5) + " characters");
    std::strcpy(info_name, base_name);
    std::strcpy(sheet_name, base_name);
    std::strcat(info_name, ".yif");
    std::strcat(sheet_name, ".bmp");

    open_input(info_name);
    int frames = read_field(4);
    // Drawing uses entry 0 of the frame tables, so a count of 0 stops here.
    if (frames < 1) throw DataError(std::string(info_name) + ": the character has no frames");
    foot_left_dx = read_field(4);
    header_value_3 = read_field(4);
    foot_right_dx = read_field(4);
    foot_dy = read_field(4);

    // Records list the rectangle first, then the values the game keeps unused.
    std::vector<int>* record[] = {&frame_src_x,    &frame_src_y,    &frame_width,
                                  &frame_height,   &frame_value_5,  &frame_value_6,
                                  &frame_value_7,  &frame_value_8,  &frame_value_9,
                                  &frame_value_10, &frame_value_11, &frame_value_12};
    for (std::vector<int>* table : record) table->resize(frames);
    // Values are stored frame by frame: after the 20 header digits each frame takes 48, so frame 1
    // starts at digit 68.
    for (int i = 0; i < frames; ++i)
        for (std::vector<int>* table : record) (*table)[i] = read_field(4);
}
