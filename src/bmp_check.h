#ifndef BMP_CHECK_H
#define BMP_CHECK_H

#include <string>

// The library's BMP loader trusts what a file claims: it writes past its
// bitmap for huge sizes and for runs that overrun their line, and reads on
// past the end of a short file. These are the limits the checker holds files to.
constexpr long bmp_max_side = 16384;
constexpr long long bmp_max_pixels = 1LL << 24;

// Reads the BMP file at path.
// Returns "" when load_bmp can be given it safely, otherwise a short reason
// (without the file name). Changes nothing.
std::string bmp_problem(const char* path);

#endif
