#ifndef LOAD_H
#define LOAD_H

#include <allegro.h>

#include "data_file.h"

// Each file is read once, checked, and the library loads that same copy:
// nothing can change it between the check and the load.

// The image in bytes, checked first. Throws DataError with the reason.
BITMAP* image_from_bytes(const Bytes& bytes, RGB* palette);

// The image file name, converted to the colour depth in force. Throws
// DataError, naming the file, for anything the library cannot load safely.
BITMAP* load_image(const char* name, RGB* palette);

#endif
