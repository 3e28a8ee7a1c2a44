#ifndef DATA_FILE_H
#define DATA_FILE_H

#include <cstddef>
#include <stdexcept>

#include "bytes.h"

// A data file that cannot be used; the message names the file and the fault.
struct DataError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A data file that does not exist: a DataError that the game may let pass
// for a file it can do without.
struct MissingFile : DataError {
    using DataError::DataError;
};

// Opens name for reading and returns its descriptor. Throws DataError, naming
// the file, when it cannot be opened or is anything but a regular file, and
// MissingFile when there is none of that name (a link to nothing is a plain
// DataError: a mistake, not a file left out).
// A FIFO cannot hold the game up: the open does not wait for a writer.
int open_data_file(const char* name);

// The whole of the regular file name, read once. Throws DataError as
// open_data_file does, and for a file of more than max_size bytes, which is
// refused by its size without being read.
Bytes read_data_file(const char* name, size_t max_size);

#endif
