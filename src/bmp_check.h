#ifndef BMP_CHECK_H
#define BMP_CHECK_H

#include <string>

#include "bytes.h"

// The library's BMP loader trusts what a file claims: it writes past its
// bitmap for huge sizes and for runs that overrun their line, and reads on
// past the end of a short file. These are the limits the checker holds files to.
constexpr long bmp_max_side = 16384;
constexpr long long bmp_max_pixels = 1LL << 24;
// Room for the largest picture, 4 bytes a pixel, and its headers.
constexpr size_t bmp_max_file_size = 4 * bmp_max_pixels + 65536;

// The width and height that the info header of b gives, for bytes whose
// whole header is there and of a size the library reads (as bmp_problem
// makes sure). Changes nothing.
struct BmpSize {
    long long width, height;
};
BmpSize bmp_size(const Bytes& b);

// Reads the bytes of a BMP file.
// Returns "" when the library's loader can be given them safely, otherwise a
// short reason (without the file name). Changes nothing.
std::string bmp_problem(const Bytes& b);

#endif
