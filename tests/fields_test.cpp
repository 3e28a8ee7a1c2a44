#include "fields.h"

#include <string>
#include <vector>

#include "temp_dir.h"

namespace {

class Fields : public InTempDir {
protected:
    void open_with(const std::string& bytes) {
        write_file("f.mif", bytes);
        open_input("f.mif");
    }
    // The message of the DataError that reading widths fields throws.
    std::string error_after(const std::vector<int>& widths) {
        try {
            // Reading stops at the first field that throws, so the message belongs to the earliest
            // failure; widths after it are not tried.
            for (int w : widths) read_field(w);
        } catch (const DataError& e) {
            return e.what();
        }
        // Differs from every expected message, so a read that wrongly succeeds shows up as a plain
        // mismatch.
        return "no error";
    }
};

struct FieldCase {
    const char* bytes;
    std::vector<int> widths;
    std::vector<int> values;
};

TEST_F(Fields, ReadsFixedWidthFields) {
    const FieldCase cases[] = {
        {"7", {1}, {7}},
        {"07", {2}, {7}},
        {"0042", {4}, {42}},
        {"9999", {4}, {9999}},
        {"0000", {4}, {0}},
        {"1234", {2, 2}, {12, 34}},
        {"1234", {4}, {1234}},
        {"123456789", {4, 1, 2, 2}, {1234, 5, 67, 89}},
        {"12\r\n", {2}, {12}},  // what follows a field is never read
    };
    for (const FieldCase& c : cases) {
        open_with(c.bytes);
        // The loop is bounded by widths alone, so a case needs a value for each width.
        for (size_t i = 0; i < c.widths.size(); ++i)
            EXPECT_EQ(read_field(c.widths[i]), c.values[i]) << c.bytes << " field " << i;
    }
}

TEST_F(Fields, DigitValue) {
    for (char c = '0'; c <= '9'; ++c) EXPECT_EQ(digit_value(c), c - '0');
    // '/' and ':' sit directly beside '0' and '9' in ASCII, which catches a range check that is
    // off by one. The last two are negative where char is signed.
    for (char c : {'/', ':', ' ', '\n', '\r', 'a', char(-1), char(200)}) EXPECT_EQ(digit_value(c), -1);
}

struct ErrorCase {
    const char* why;
    std::string bytes;
    std::vector<int> widths;
    const char* message;
};

TEST_F(Fields, ReportsFileOffsetAndWhatWasFound) {
    // Offsets count from the start of the file, not of the field: in "12x4" the first field takes
    // characters 0 and 1, so the second fails at 2.
    const ErrorCase cases[] = {
        {"short", "123", {4}, "f.mif: character 3: expected a digit, found the end of the file"},
        {"empty", "", {2}, "f.mif: character 0: expected a digit, found the end of the file"},
        {"letter", "12x4", {2, 2}, "f.mif: character 2: expected a digit, found 'x'"},
        {"blank", "1 ", {2}, "f.mif: character 1: expected a digit, found byte 32"},
        {"high byte", "\xC8", {1}, "f.mif: character 0: expected a digit, found byte 200"},
        {"line end", "12\n4", {2, 2}, "f.mif: character 2: expected a digit, found byte 10"},
        // CR LF is delivered as one LF, so it takes one position
        {"CR LF", "1\r\n234", {2}, "f.mif: character 1: expected a digit, found byte 10"},
        {"CR LF counted once", "12\r\n", {2, 2}, "f.mif: character 2: expected a digit, found byte 10"},
        {"lone CR", "1\r2", {2}, "f.mif: character 1: expected a digit, found byte 13"},
        {"CR at the end", "1\r", {2}, "f.mif: character 1: expected a digit, found byte 13"},
        // byte 26 ends the input for good
        {"Ctrl-Z", std::string("12\x1a") + "34", {2, 2}, "f.mif: character 2: expected a digit, found the end of the file"},
        {"after a CR LF", "\r\n\x1a" "5", {1, 1}, "f.mif: character 0: expected a digit, found byte 10"},
    };
    for (const ErrorCase& c : cases) {
        open_with(c.bytes);
        EXPECT_EQ(error_after(c.widths), c.message) << c.why;
    }
}

TEST_F(Fields, LoneCrAtTheStartIsRefused) {
    open_with("\r7");
    EXPECT_EQ(error_after({1}), "f.mif: character 0: expected a digit, found byte 13");
}

TEST_F(Fields, EndOfInputStaysEnded) {
    // Joined at run time because "\x1a2" in one literal would be a single hex escape that swallows
    // the '2'.
    open_with(std::string("1\x1a") + "2");
    EXPECT_EQ(read_field(1), 1);
    EXPECT_THROW(read_field(1), DataError);
    // The second try must fail like the first: reaching byte 26 may not step over it and deliver
    // the '2' behind it.
    EXPECT_THROW(read_field(1), DataError);
}

TEST_F(Fields, MissingFileNamesIt) {
    try {
        open_input("nothing.mif");
        // Reached only if open_input returns without throwing.
        FAIL() << "opened a missing file";
    } catch (const DataError& e) {
        EXPECT_EQ(std::string(e.what()), "nothing.mif: cannot open: No such file or directory");
    }
}

TEST_F(Fields, EachOpenStartsCountingAfresh) {
    write_file("a.mif", "12");
    write_file("b.mif", "3x");
    open_input("a.mif");
    read_field(2);
    open_input("b.mif");
    // The 'x' is the second character of b.mif, hence 1; a count carried over from the two digits
    // of a.mif would give 3.
    EXPECT_EQ(error_after({2}), "b.mif: character 1: expected a digit, found 'x'");
}

}  // namespace
