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

// The tune in bytes, checked first. Throws DataError with the reason.
MIDI* tune_from_bytes(const Bytes& bytes);

// The tune file name, or nullptr when there is none: the game plays on
// without it. Throws DataError, naming the file, for any other file the
// library cannot load safely.
MIDI* load_tune(const char* name);

#endif
