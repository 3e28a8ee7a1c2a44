#include "fields.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

FILE* input_file = nullptr;

// For messages: the name and how many characters of it have been delivered.
// The name is built on first use: the player reads its file during static
// initialisation, perhaps before this file's own statics are built.
static std::string& input_name() {
    static std::string name;
    return name;
}
static long input_offset = 0;

void open_input(const char* name) {
    // Each reader takes its whole file at once, so the previous stream is done with.
    if (input_file) std::fclose(input_file);
    input_name() = name;
    input_offset = 0;
    input_file = nullptr;
    int fd = open_data_file(name);
    input_file = fdopen(fd, "r");
    if (!input_file) {
        close(fd);
        throw DataError(input_name() + ": cannot open: " + std::strerror(errno));
    }
}

// Delivers the file as text mode does on systems that have one, so that files
// written there read the same here: CR LF is one LF, and byte 26 ends the input.
static int text_getc() {
    int c = std::fgetc(input_file);
    if (c == 26) {
        std::ungetc(c, input_file);  // stays in front, so every later read ends too
        return EOF;
    }
    if (c == '\r') {
        int next = std::fgetc(input_file);
        if (next == '\n') return '\n';
        if (next != EOF) std::ungetc(next, input_file);
    }
    return c;
}

int digit_value(char c) {
    return c >= '0' && c <= '9' ? c - '0' : -1;
}

static std::string describe(int c) {
    if (c == EOF) return "the end of the file";
    if (c > ' ' && c < 127) return std::string("'") + char(c) + "'";
    return "byte " + std::to_string(c);
}

int read_field(int width) {
    if (!input_file) throw DataError("no data file is open");
    int value = 0;
    for (int i = 0; i < width; ++i) {
        int c = text_getc();
        int digit = c == EOF ? -1 : digit_value(char(c));
        if (digit < 0)
            throw DataError(input_name() + ": character " + std::to_string(input_offset) +
                            ": expected a digit, found " + describe(c));
        ++input_offset;
        value = value * 10 + digit;
    }
    return value;
}
