#ifndef FIELDS_H
#define FIELDS_H

#include <cstdio>

#include "data_file.h"

// The one stream every reader takes its characters from.
extern FILE* input_file;

// Opens name into input_file for the next reader; throws DataError if it
// cannot or if name is not a regular file.
void open_input(const char* name);

// Opens name and builds a Reader, whose constructor reads it from input_file.
template <class Reader>
Reader read_file(const char* name) {
    open_input(name);
    return Reader();
}

// The digit '0'..'9' as 0..9; -1 for any other character.
int digit_value(char c);

// The next width characters of input_file as one unsigned decimal field.
// Throws DataError, with the character offset, at the end of the input or on a non-digit.
int read_field(int width);

#endif
