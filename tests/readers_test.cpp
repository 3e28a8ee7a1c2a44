// The three readers of the level's text files.
#include <string>

#include "level_fixture.h"

namespace {

// The layer and collision tests go through read, whose errors name data.mif. The character tests
// write their own .yif file, because Character builds the file name from the base name it is
// given.
class Readers : public LevelFixture {
protected:
    // 220 digits whose field for (column, row) holds 10 * (row % 10) + column.
    static std::string numbered_layer() {
        std::string s;
        // Each cell must give exactly two digits, or all later fields shift. Row 10 therefore
        // wraps to 0, so column 9 of row 10 reads 09, and the column digit is right only while
        // map_columns is at most 10.
        for (int r = 0; r < map_rows; ++r)
            for (int c = 0; c < map_columns; ++c) s += std::to_string(r % 10) + char('0' + c);
        return s;
    }
    // Gives the message of the DataError, or "no error" when the read succeeds, so a missing error
    // shows up as a plain text mismatch. Other exceptions pass through and fail the test.
    template <class Reader>
    std::string error_of(const std::string& bytes) {
        try {
            read<Reader>(bytes);
        } catch (const DataError& e) {
            return e.what();
        }
        return "no error";
    }
};

// The field for (column, row) starts at character 2 * (10 * row + column): tiles[3][7] comes from
// characters 146 and 147, which hold 73.
TEST_F(Readers, LayerFieldsGoRowByRowIntoColumnFirstTiles) {
    TileMap map = read<TileMap>(numbered_layer());
    EXPECT_EQ(map.tiles[0][0], 0);   // characters 0 and 1
    EXPECT_EQ(map.tiles[9][0], 9);   // characters 18 and 19
    EXPECT_EQ(map.tiles[0][1], 10);  // characters 20 and 21
    EXPECT_EQ(map.tiles[3][7], 73);
    EXPECT_EQ(map.tiles[9][10], 9);  // characters 218 and 219
}

// The second field must land in the next column, not the next row. A reader that filled column by
// column would put the 2 in tiles[0][1].
TEST_F(Readers, LayerStartingWith0102) {
    TileMap map = read<TileMap>("0102" + std::string(216, '0'));
    EXPECT_EQ(map.tiles[0][0], 1);
    EXPECT_EQ(map.tiles[1][0], 2);
    EXPECT_EQ(map.tiles[0][1], 0);
}

// The reader stops after 220 characters, so a final line break or any other tail must neither fail
// nor change the last cell.
TEST_F(Readers, WhatFollowsTheLayerIsNeverRead) {
    for (const char* tail : {"\n", "\r\n", "junk that is no digit", "\x1a"}) {
        TileMap map = read<TileMap>(numbered_layer() + tail);
        EXPECT_EQ(map.tiles[9][10], 9) << tail;
    }
}

// The reader does not check a type against the width of a tile sheet; 99 is the largest value two
// digits can hold.
TEST_F(Readers, LayerStoresAnyTwoDigitType) {
    TileMap map = read<TileMap>("99" + std::string(218, '0'));
    EXPECT_EQ(map.tiles[0][0], 99);
    EXPECT_EQ(map.tiles[5][5], 0);
}

// One rejected input: why labels the case when a check fails, and message is the whole expected
// error text.
struct BadFile {
    const char* why;
    std::string bytes;
    const char* message;
};

// Offsets count from 0, so 219 digits fail at character 219. A line break is an error inside the
// data, and CR LF gives the same message as LF: the carriage return is neither counted nor
// reported. A letter is quoted, while a line feed is shown by its byte value.
TEST_F(Readers, LayerErrorsNameTheOffset) {
    std::string row = std::string(20, '0');
    const BadFile cases[] = {
        {"short", std::string(219, '0'), "data.mif: character 219: expected a digit, found the end of the file"},
        {"written in lines", row + "\n" + row, "data.mif: character 20: expected a digit, found byte 10"},
        {"in lines, CR LF", row + "\r\n" + row, "data.mif: character 20: expected a digit, found byte 10"},
        {"a letter", std::string(100, '0') + "a", "data.mif: character 100: expected a digit, found 'a'"},
    };
    for (const BadFile& c : cases) EXPECT_EQ(error_of<TileMap>(c.bytes), c.message) << c.why;
}

// Two records from the collision table's own examples, then seven of zeros.
const std::string plank = "005099990000000000";
// Splits as 00 00 00 00 00 99 1 1 9 0 00: six two-digit fields, four single digits, then two
// digits for reserved.
const std::string climb = "000000000099119000";

// Record n starts at character 18 * n and fills index n of every array. Nine records make 162
// characters, and the line break after them is left unread.
TEST_F(Readers, CollisionRecordsFillEachTypeInOrder) {
    CollisionMap table = read<CollisionMap>(plank + climb + std::string(7 * 18, '0') + "\n");
    EXPECT_EQ(table.box_left[0], 0);
    EXPECT_EQ(table.box_top[0], 50);
    EXPECT_EQ(table.box_right[0], 99);
    EXPECT_EQ(table.box_bottom[0], 99);
    EXPECT_EQ(table.slope_depth[0], 0);
    EXPECT_EQ(table.box_bottom[1], 0);
    EXPECT_EQ(table.slope_base_y[1], 99);
    EXPECT_EQ(table.slope_run[1], 1);
    EXPECT_EQ(table.slope_rise[1], 1);
    // The fifteenth character is the depth, the sixteenth the direction.
    EXPECT_EQ(table.slope_depth[1], 9);
    EXPECT_EQ(table.slope_dir[1], 0);
    EXPECT_EQ(table.box_top[8], 0);
}

// Neighbouring fields hold different values, so a wrong width or a swap shows. In the text the
// depth 9 comes before the direction 0, but the two lists below name slope_dir first.
TEST_F(Readers, CollisionFieldWidths) {
    CollisionMap table = read<CollisionMap>("112233445566789012" + std::string(8 * 18, '0'));
    const int expected[] = {11, 22, 33, 44, 55, 66, 7, 8, 0, 9, 12};
    const int got[] = {table.box_left[0],      table.box_top[0],      table.box_right[0],
                       table.box_bottom[0],    table.slope_start_x[0], table.slope_base_y[0],
                       table.slope_run[0],     table.slope_rise[0],   table.slope_dir[0],
                       table.slope_depth[0],   table.reserved[0]};
    for (int i = 0; i < 11; ++i) EXPECT_EQ(got[i], expected[i]) << "member " << i;
}

// One digit short of 162 fails at the end, and a line break between records fails at character 18,
// right after the first record.
TEST_F(Readers, CollisionErrors) {
    const BadFile cases[] = {
        {"short", std::string(161, '0'), "data.mif: character 161: expected a digit, found the end of the file"},
        {"one record per line", plank + "\n" + climb, "data.mif: character 18: expected a digit, found byte 10"},
    };
    for (const BadFile& c : cases) EXPECT_EQ(error_of<CollisionMap>(c.bytes), c.message) << c.why;
}

// The 17 numbers are a frame count, four header values and twelve values for the one frame. No
// hero.bmp is written here: the constructor only forms the sheet's name.
TEST_F(Readers, CharacterWithOneFrame) {
    write_file("hero.yif", info({1, 10, 20, 30, 60, 4, 5, 40, 60, 1, 2, 3, 4, 5, 6, 7, 8}) + "\n");
    Character c("hero", 200, 200);
    EXPECT_STREQ(c.info_name, "hero.yif");
    EXPECT_STREQ(c.sheet_name, "hero.bmp");
    EXPECT_EQ(c.x, 200);
    EXPECT_EQ(c.y, 200);
    // The OR is 0 only if all four start at 0.
    EXPECT_EQ(c.blocked_left | c.blocked_right | c.spare_flag | c.ground, 0);
    EXPECT_EQ(c.foot_left_dx, 10);
    EXPECT_EQ(c.header_value_3, 20);
    EXPECT_EQ(c.foot_right_dx, 30);
    EXPECT_EQ(c.foot_dy, 60);
    EXPECT_EQ(c.frame_src_x, std::vector<int>{4});
    EXPECT_EQ(c.frame_src_y, std::vector<int>{5});
    EXPECT_EQ(c.frame_width, std::vector<int>{40});
    EXPECT_EQ(c.frame_height, std::vector<int>{60});
    // The frame holds 1 to 8 in these fields, so entry i must be a vector with the single value i
    // + 1.
    const std::vector<int>* unused[] = {&c.frame_value_5,  &c.frame_value_6,  &c.frame_value_7,
                                        &c.frame_value_8,  &c.frame_value_9,  &c.frame_value_10,
                                        &c.frame_value_11, &c.frame_value_12};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(*unused[i], std::vector<int>{i + 1});
}

// Each number takes four digits: 20 characters of header and 48 for each frame, so 20 + 3 * 48 =
// 164. The third frame starts at character 116, and the text after 164 is ignored.
TEST_F(Readers, CharacterWithThreeFramesTakes164Characters) {
    std::string bytes = info({3, 1, 2, 3, 4}) + info({0, 0, 40, 60, 0, 0, 0, 0, 0, 0, 0, 0}) +
                        info({40, 0, 40, 60, 0, 0, 0, 0, 0, 0, 0, 0}) +
                        info({80, 9, 41, 61, 1, 1, 1, 1, 1, 1, 1, 9999});
    ASSERT_EQ(bytes.size(), 164u);
    write_file("hero.yif", bytes + "trailing text");
    Character c("hero", 0, 0);
    // The extra parentheses keep the macro from splitting its arguments at the commas in the
    // braces.
    EXPECT_EQ(c.frame_src_x, (std::vector<int>{0, 40, 80}));
    EXPECT_EQ(c.frame_src_y[2], 9);
    EXPECT_EQ(c.frame_width[2], 41);
    EXPECT_EQ(c.frame_height[2], 61);
    EXPECT_EQ(c.frame_value_12[2], 9999);
}

// The longest name accepted: with a four-character extension and the closing zero it needs 25
// bytes.
TEST_F(Readers, BaseNameOfTwentyCharactersFillsTheBuffers) {
    std::string name(20, 'n');
    write_file(name + ".yif", info({1, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
    Character c(name.c_str(), 0, 0);
    EXPECT_EQ(std::string(c.info_name), name + ".yif");
    EXPECT_EQ(std::string(c.sheet_name), name + ".bmp");
}

// An empty bytes field means that no file is written. The short record fails at character 32,
// after 20 characters of header and three numbers of four digits.
TEST_F(Readers, CharacterErrors) {
    std::string header = info({1, 10, 20, 30, 60});
    const BadFile cases[] = {
        {"missing", "", "hero.yif: cannot open: No such file or directory"},
        {"no frames", info({0, 10, 20, 30, 60}), "hero.yif: the character has no frames"},
        {"short record", header + info({0, 0, 40}), "hero.yif: character 32: expected a digit, found the end of the file"},
        {"line break in the header", "0001\n" + header, "hero.yif: character 4: expected a digit, found byte 10"},
    };
    for (const BadFile& c : cases) {
        // Clears the file of the previous case, so that the missing-file case holds wherever it
        // stands in the list.
        std::filesystem::remove("hero.yif");
        if (!c.bytes.empty()) write_file("hero.yif", c.bytes);
        try {
            Character hero("hero", 0, 0);
            // Unlike FAIL, this does not return, so the remaining cases still run.
            ADD_FAILURE() << c.why << ": no error";
        } catch (const DataError& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.why;
        }
    }
}

// The file exists under the long name, so the error must come from the length check and not from a
// failed open.
TEST_F(Readers, BaseNameOverTwentyCharactersIsRefused) {
    std::string name(21, 'n');
    write_file(name + ".yif", info({1, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
    try {
        Character c(name.c_str(), 0, 0);
        FAIL() << "took a name that overflows its buffers";
    } catch (const DataError& e) {
        EXPECT_EQ(std::string(e.what()), "character name '" + name + "' is longer than 20 characters");
    }
}

}  // namespace
